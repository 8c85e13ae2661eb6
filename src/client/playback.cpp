/*
 * Asks the server for its state with "status", then sends the pause or play it calls for.
 */
#include "client/playback.h"

#include "client/client.h"
#include "client/notification.h"
#include "mpd/connection.h"

namespace client {

void TogglePlayBack() {
  // Starts failed, so a missing connection is reported like a failed request.
  core::Result<mpd::Reply> status = core::Fail("not connected to MPD");
  if (CONN != nullptr) status = CONN->Run("status");
  if (!status) {
    Notify("Could not Toggle Play Back");
    return;
  }
  const std::string_view state =
      status->empty() ? std::string_view() : status->front().Get("state");
  if (state == "play")
    (void)CONN->Run("pause", {"1"});
  else if (state == "pause")
    (void)CONN->Run("play");
}

}  // namespace client
