#pragma once

// What a terminal that knows synchronized output shows of a program's output: the bytes from
// "CSI ? 2026 h" to the matching "CSI ? 2026 l" (a frame) are held back until that end has
// come and then go on together; bytes outside a frame go on as they come, so that programs
// that never use the mode are shown as before. A bracket split between two reads is found
// all the same. Owns the bytes read and not yet handed on; one thread uses it.

#include <string>
#include <string_view>

namespace testsupport {

class FrameGate {
 public:
  // The program wrote `bytes`.
  void Feed(std::string_view bytes);
  // The program has gone: what it left unfinished is handed on as it is, as a terminal
  // shows a frame that never ended once it stops waiting for the rest.
  void End();
  // The next piece to show: the bytes before the next frame, or one whole frame with its
  // brackets; empty while nothing is ready.
  std::string Next();

 private:
  std::string pending_;  // read, not yet handed on
  bool ended_ = false;
};

}  // namespace testsupport
