#pragma once

// The player's volume and modes as start-up read them from the server's status; the
// playback commands start from these values.

#include <string_view>

#include "mpd/attributes.h"

namespace app {

extern int Volume;
extern bool Random;
extern bool Repeat;

// "volume" as a decimal integer; anything that does not parse is 0 (-1, "no mixer",
// stays -1).
int ParseVolume(std::string_view text);

// "1", "t", "T", "true", "TRUE" and "True" are true; everything else, empty text too, false.
bool ParseBool(std::string_view text);

// Sets Volume, Random and Repeat from a "status" reply; a reply without "volume" comes
// from a server without a mixer, which gives -1 like a reported -1.
void SetPlayerModes(const mpd::Attributes& status);

}  // namespace app
