/*
 * Carries out the probe and the port declared in graphics.h. GraphicsProbe builds the start-up
 * question and reads each reply into a GraphicsSupport until the device attributes or the time-out
 * settle it. GraphicsPort keeps, under one mutex, what the renderer hands over: a picture's bytes,
 * a one-off command, or a picture of cells. The screen collects these after each frame through
 * TakeRepaint and After. Wake-ups and listeners are copied under the lock and called only after it
 * is released.
 */
#include "term/graphics.h"

#include <charconv>
#include <utility>
#include <vector>

namespace term {
namespace {

// String terminator: ends the APC query and the tmux passthrough, and TmuxPassthrough searches for
// it to find where a string ends.
constexpr std::string_view kStringEnd = "\x1b\\";

// The numbers of "a;b;c"; a field that is not a number reads as -1.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> values;
  std::size_t start = 0;
  // The `<=` also reads the field after the last ';', so "6;20;10" gives {6, 20, 10}, "" gives
  // {-1} and "7;" gives {7, -1}.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = -1;
    const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
    // A field with trailing junk such as "12x" also reads as -1, since the parse must reach the
    // field's end.
    if (ec != std::errc() || ptr != text.data() + end) value = -1;
    values.push_back(value);
    start = end + 1;
  }
  return values;
}

}  // namespace

bool PlausibleCellSize(float width, float height) {
  return width >= kMinCellWidth && width <= kMaxCellWidth && height >= kMinCellHeight &&
         height <= kMaxCellHeight;
}

std::string GraphicsProbe::Start(bool tmux, Clock::time_point now) {
  // Resets everything learned before, so a second Start begins afresh (undecided, no cell size).
  support_ = GraphicsSupport{.tmux = tmux};
  deadline_ = now + kTimeout;
  // A 1×1 RGB picture that is only queried (a=q), never stored.
  const std::string query = "\x1b_Gi=" + std::to_string(kQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA" +
                            std::string(kStringEnd);
  const std::string cellSize = "\x1b[16t";
  const std::string attributes = "\x1b[c";
  // The device attributes go last because Answer takes their reply as the end of the answers.
  if (!tmux) return query + cellSize + attributes;
  // All through the passthrough: tmux does not answer for the terminal, and the answers
  // then come in the order asked.
  return TmuxWrap(query) + TmuxWrap(cellSize) + TmuxWrap(attributes);
}

bool GraphicsProbe::Answer(const ReplyEvent& reply) {
  if (support_.decided) {
    // A late cell size still helps; anything else comes too late to matter.
    if (reply.kind != ReplyEvent::Kind::kCellSize) return false;
  }
  switch (reply.kind) {
    case ReplyEvent::Kind::kGraphics:
      // "i=31;OK"; an error text instead of OK means it understood but cannot.
      if (reply.text == "i=" + std::to_string(kQueryId) + ";OK") support_.kitty = true;
      return false;
    case ReplyEvent::Kind::kCellSize: {
      const auto values = Numbers(reply.text);
      // The reply is "6;height;width", so "6;20;10" gives height 20 and width 10. An implausible
      // size leaves the earlier values (0 after Start) in place.
      if (values.size() == 3 &&
          PlausibleCellSize(static_cast<float>(values[2]), static_cast<float>(values[1]))) {
        support_.cellHeight = values[1];
        support_.cellWidth = values[2];
      }
      return false;
    }
    case ReplyEvent::Kind::kAttributes: {
      // The first number is the terminal's class, the rest its features: 4 is sixel.
      const auto values = Numbers(reply.text);
      // Index 0 is the terminal's class and is skipped, so a class of 4 is not read as sixel.
      for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i] == 4) support_.sixel = true;
      support_.decided = true;
      deadline_.reset();
      return true;
    }
  }
  return false;
}

bool GraphicsProbe::Expire(Clock::time_point now) {
  // The deadline is dropped once the question settles, so Expire returns true at most once per
  // Start.
  if (!deadline_ || now < *deadline_) return false;
  deadline_.reset();
  support_.decided = true;
  return true;
}

std::optional<GraphicsProbe::Clock::time_point> GraphicsProbe::Deadline() const {
  return deadline_;
}

GraphicsSupport GraphicsPort::Support() const {
  std::lock_guard lock(mutex_);
  return support_;
}

void GraphicsPort::SetListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void GraphicsPort::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void GraphicsPort::SetProbeWanted(bool wanted) {
  std::lock_guard lock(mutex_);
  probeWanted_ = wanted;
}

bool GraphicsPort::ProbeWanted() const {
  std::lock_guard lock(mutex_);
  return probeWanted_;
}

void GraphicsPort::Show(std::string picture) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
    // Cleared so that the next After writes the new picture even when that frame did not repaint.
    pictureWritten_ = false;
    cells_.reset();
    wake = wake_;
  }
  // Called outside the lock, so a wake-up that calls back into the port cannot block on the mutex.
  if (wake) wake();
}

void GraphicsPort::Erase(std::string command, bool repaint) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    picture_.clear();
    pictureWritten_ = true;
    cells_.reset();
    // Appended, not replaced: several Erases before one frame are all written, in order.
    once_ += command;
    // Sticky until TakeRepaint, so an Erase without repaint cannot cancel an earlier one that
    // asked for it.
    repaint_ = repaint_ || repaint;
    wake = wake_;
  }
  if (wake) wake();
}

void GraphicsPort::ShowCells(std::shared_ptr<const CellPicture> picture) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    picture_.clear();
    // Nothing of a cell picture is written as escapes, and marking it written keeps After from
    // sending stale bytes.
    pictureWritten_ = true;
    cells_ = std::move(picture);
    wake = wake_;
  }
  if (wake) wake();
}

std::shared_ptr<const CellPicture> GraphicsPort::Cells() const {
  std::lock_guard lock(mutex_);
  return cells_;
}

void GraphicsPort::Decide(const GraphicsSupport& support) {
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    support_ = support;
    listener = listener_;
  }
  if (listener) listener();
}

bool GraphicsPort::TakeRepaint() {
  std::lock_guard lock(mutex_);
  return std::exchange(repaint_, false);
}

std::string GraphicsPort::After(bool repainted) {
  std::lock_guard lock(mutex_);
  std::string out = std::exchange(once_, std::string());
  // After a Show, the first After writes the picture; later After(false) calls skip it, and each
  // After(true) writes it again.
  if (!picture_.empty() && (repainted || !pictureWritten_)) out += picture_;
  pictureWritten_ = true;
  return out;
}

GraphicsPort& Graphics() {
  static GraphicsPort port;
  return port;
}

std::string TmuxWrap(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (const char c : sequence) {
    // Each ESC is doubled so that an inner "ESC \" does not end tmux's passthrough early.
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += kStringEnd;
  return out;
}

std::string TmuxPassthrough(std::string_view sequences) {
  std::string out;
  std::size_t at = 0;
  while (at < sequences.size()) {
    const bool graphics = sequences.size() - at > 1 && sequences[at] == '\x1b' &&
                          (sequences[at + 1] == '_' || sequences[at + 1] == 'P');
    if (!graphics) {
      // Plain bytes are copied through unchanged, up to the next APC or DCS introducer or the end.
      const std::size_t end = std::min(
          {sequences.find("\x1b_", at + 1), sequences.find("\x1bP", at + 1), sequences.size()});
      out.append(sequences.substr(at, end - at));
      at = end;
      continue;
    }
    const std::size_t close = sequences.find(kStringEnd, at + 2);
    const std::size_t end =
        close == std::string_view::npos ? sequences.size() : close + kStringEnd.size();
    out += TmuxWrap(sequences.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace term
