#include "support/frame_gate.h"

#include <algorithm>

namespace testsupport {
namespace {

constexpr std::string_view kFrameBegin = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

// How many bytes at the end of `bytes` may be the start of a frame's opening bracket whose
// rest is still to come.
std::size_t OpenTail(std::string_view bytes) {
  for (std::size_t n = std::min(bytes.size(), kFrameBegin.size() - 1); n > 0; --n) {
    if (kFrameBegin.starts_with(bytes.substr(bytes.size() - n))) return n;
  }
  return 0;
}

}  // namespace

void FrameGate::Feed(std::string_view bytes) {
  pending_.append(bytes);
}

void FrameGate::End() {
  ended_ = true;
}

std::string FrameGate::Next() {
  std::size_t take = 0;
  if (pending_.starts_with(kFrameBegin)) {
    const std::size_t end = pending_.find(kFrameEnd, kFrameBegin.size());
    if (end != std::string::npos)
      take = end + kFrameEnd.size();
    else if (ended_)
      take = pending_.size();
  } else {
    const std::size_t begin = pending_.find(kFrameBegin);
    if (begin != std::string::npos)
      take = begin;
    else
      take = pending_.size() - (ended_ ? 0 : OpenTail(pending_));
  }
  std::string piece = pending_.substr(0, take);
  pending_.erase(0, take);
  return piece;
}

}  // namespace testsupport
