#pragma once

// What a failed request reads as, whichever reader saw it fail (libmpdclient, or the line
// reader of the long lists): the kind of a refusal, and the message of a connection lost
// midway. Users and callers see these texts, so both readers must say the same.

#include <string_view>

#include "core/error.h"

namespace mpd {

// What a refusal with this ACK code means to a caller.
core::Error::Kind AckKind(int code);

// How a connection was lost in the middle of a request.
enum class Loss {
  kGarbled,  // the reply went on where it should have ended, or made no sense
  kClosed,   // the server hung up
  kTimeout,  // nothing came within the time limit between reads
  kFailed,   // the socket failed; the cause says why
};

// The error for a connection to the server at `address` lost to `loss`; `timeoutMs` is the
// time limit between reads, `cause` what failed (for kFailed).
core::Error LostConnection(Loss loss, std::string_view address, unsigned timeoutMs,
                           std::string_view cause = {});

}  // namespace mpd
