#pragma once

// The player's volume and modes as the server has them at the moment of a key press: the
// playback commands go on from these, never from what they set themselves, since another
// client may have changed them since.

#include <string_view>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace app {

// "volume" as a decimal integer; anything that does not parse is 0 (-1, "no mixer",
// stays -1).
int ParseVolume(std::string_view text);

// "1", "t", "T", "true", "TRUE" and "True" are true; everything else, empty text too, false.
bool ParseBool(std::string_view text);

// The volume of a "status" reply; a reply without "volume" comes from a server without a
// mixer, which gives -1 like a reported -1.
int VolumeOf(const mpd::Attributes& status);

// The server's status as it stands now. While the change watcher reports the server's
// changes, the one the screen last asked for, asked anew only when a change came since;
// without that news, asked at once. Event loop only.
core::Result<mpd::Reply> StatusNow(mpd::Connection& conn);

}  // namespace app
