#pragma once

// A FakeMpd reply held back until the test releases it: for what the client does while the
// server is still busy answering.

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "support/fake_mpd.h"

namespace testsupport {

// Scripts `prefix` to answer `body` once the test releases it (at once ever after). The state
// is shared with the fake's threads, which may still wait on it when a test ends early; the
// destructor releases it.
class HeldReply {
 public:
  HeldReply(FakeMpd& mpd, std::string prefix, std::string body) {
    mpd.OnCommand(std::move(prefix), [state = state_, body = std::move(body)](const std::string&) {
      state->released.wait();
      return FakeMpd::Ok(body);
    });
  }
  ~HeldReply() { Release(); }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;

  void Release() {
    if (!std::exchange(state_->done, true)) state_->release.set_value();
  }

 private:
  struct State {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool done = false;  // the test's
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
