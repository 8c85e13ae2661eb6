#pragma once

// Playback control that needs to know the player's state first.
//
// Event loop only: it talks through the shared connection (CONN) and reports through the
// notification service.

namespace client {

// Pauses while playing ("pause 1") and resumes while paused ("play"); a stopped player is
// left alone. Only a failed "status" is reported ("Could not Toggle Play Back"): the pause
// or play that follows is sent without looking at its answer, and the next draw shows what
// came of it.
void TogglePlayBack();

}  // namespace client
