/*
 * Maps ACK codes to error kinds, and turns a connection lost midway into one message naming the
 * server by its quoted address. Only a hang-up gets the kPeerClosed kind.
 */
#include "mpd/request_error.h"

#include <mpd/client.h>

#include <string>

#include "mpd/command.h"

namespace mpd {

// Mopidy refuses a command it has switched off (by default "listallinfo") with 0, a code the
// protocol leaves unused.
core::Error::Kind AckKind(int code) {
  return code == MPD_SERVER_ERROR_UNKNOWN_CMD || code == 0 ? core::Error::Kind::kUnknownCommand
                                                           : core::Error::Kind::kOther;
}

core::Error LostConnection(Loss loss, std::string_view address, unsigned timeoutMs,
                           std::string_view cause) {
  switch (loss) {
    case Loss::kGarbled:
      return {"a reply from " + Quoted(address) + " did not end as it should"};
    case Loss::kClosed:
      return {"server at " + Quoted(address) + " closed the connection",
              core::Error::Kind::kPeerClosed};
    case Loss::kTimeout:
      return {"no reply from " + Quoted(address) + " within " + std::to_string(timeoutMs) + " ms"};
    case Loss::kFailed:
      break;
  }
  // kFailed falls through the switch to this message, which carries `cause`; an empty cause leaves
  // the text ending in "failed: ".
  return {"connection to " + Quoted(address) + " failed: " + std::string(cause)};
}

}  // namespace mpd
