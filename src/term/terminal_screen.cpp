/*
 * Runs the program's screen on the controlling terminal. Init opens /dev/tty, loads the
 * capabilities, arms the process-wide guard, switches to raw mode and seeds the grid, writer and
 * size. The drawing thread fills cells_, and Show turns them into one synchronized-update frame in
 * output_, which Flush writes under outputMutex_. PollEvent, on the polling thread, waits on the
 * wake pipe and the terminal, feeds bytes to the decoder, passes replies to the probe and queues
 * events. Size changes cross threads through the packed atomic pendingSize_, and Fini ends
 * everything once through a compare-exchange on state_.
 */
#include "term/terminal_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "term/terminal_guard.h"

namespace term {
namespace {

// Width goes in the high 32 bits and height in the low 32. For example, 80x24 packs to
// 0x0000005000000018. One atomic word means the drawing thread never pairs one size's width with
// another size's height.
std::uint64_t Pack(ScreenSize size) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width)) << 32) |
         static_cast<std::uint32_t>(size.height);
}

// Inverse of Pack. The initial value 0 unpacks to a 0x0 size, which is why Init stores a real size
// before anything reads it.
ScreenSize Unpack(std::uint64_t packed) {
  return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
}

// An unset variable and an empty one both come back as an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Raw mode: every byte as typed, no echo, no signals from keys, no output translation.
termios RawModes(termios modes) {
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  // With VMIN 1 and VTIME 0, a read waits for at least one byte and uses no inter-byte timer;
  // timing is left to poll and the decoder's deadlines.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Loops over partial writes and retries a write interrupted by a signal. Any other error, or a
// write of zero bytes, gives false.
bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Synchronized output: a terminal that knows the mode keeps showing the last frame until
// the next one has come whole; others ignore it.
constexpr std::string_view kFrameBegin = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

}  // namespace

// Fini acts only on an active screen, so destroying a screen that was never started or was already
// finalised writes nothing.
TerminalScreen::~TerminalScreen() {
  Fini();
}

core::Result<void> TerminalScreen::Init() {
  // Used by the compare-exchange at the end, so that only a kNew screen becomes kActive.
  State expected = State::kNew;
  if (state_.load() == State::kActive) return {};
  if (state_.load() == State::kFinished) return core::Fail("the screen has been finalised");

  // O_NOCTTY keeps the open from making this the controlling terminal, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  core::UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty) {
    return core::Fail(std::string("cannot open the terminal: no controlling terminal (") +
                      std::strerror(errno) + ")");
  }
  // Capabilities are loaded before anything touches the terminal, so an unknown TERM fails with
  // the terminal unchanged.
  auto caps = LoadTermCaps(Environment("TERM"), Environment("COLORTERM"));
  if (!caps) return std::unexpected(caps.error());
  termios saved{};
  if (::tcgetattr(tty.Get(), &saved) != 0) {
    return core::Fail(std::string("cannot read the terminal modes: ") + std::strerror(errno));
  }
  int wake[2];
  // Non-blocking, so Wake never blocks (even from a signal handler) and PollEvent's drain loop
  // stops once the pipe is empty.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    return core::Fail(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  core::UniqueFd wakeRead(wake[0]);
  core::UniqueFd wakeWrite(wake[1]);

  // A frame cut short (by a signal) would leave the terminal holding its screen still: the
  // restore ends the update first.
  const std::string restore =
      std::string(kFrameEnd) + caps->reset + caps->showCursor + caps->keypadOff + caps->exitCa;
  // Armed before raw mode is set, so a signal arriving after tcsetattr always finds the restore
  // recorded.
  if (!guard::Arm(tty.Get(), saved, restore, wakeWrite.Get())) {
    return core::Fail("the terminal is already in use by another screen");
  }
  const termios raw = RawModes(saved);
  if (::tcsetattr(tty.Get(), TCSANOW, &raw) != 0) {
    const std::string reason = std::strerror(errno);
    // Nothing was changed yet, so only the handlers are put back.
    guard::Disarm(/*restore=*/false);
    return core::Fail("cannot switch the terminal to raw mode: " + reason);
  }

  // Members are filled only after every failure point. A failed Init leaves them empty, and the
  // local descriptors close on return.
  tty_ = std::move(tty);
  wakeRead_ = std::move(wakeRead);
  wakeWrite_ = std::move(wakeWrite);
  caps_ = std::move(*caps);
  for (const auto& [bytes, event] : caps_.keys) decoder_.AddSequence(bytes, event);
  writer_.emplace(caps_);
  // QuerySize reads tty_, so it must come after the move above. If the ioctl fails or reports
  // zero, the size is 80x24.
  const ScreenSize size = QuerySize().value_or(fallbackSize_);
  cells_.Resize(size.width, size.height);
  // Seeds the shared size. Left at 0, the next ApplyPendingSize would shrink the grid to 0x0.
  pendingSize_.store(Pack(size));
  // Set before Flush, because Flush writes nothing unless the screen is active.
  state_.compare_exchange_strong(expected, State::kActive);

  output_ = caps_.enterCa + caps_.keypadOn + caps_.hideCursor;
  // Asked now and settled when the answers come, so that a silent terminal costs nothing.
  if (Graphics().ProbeWanted())
    output_ += probe_.Start(!Environment("TMUX").empty(), KeyDecoder::Clock::now());
  Flush();
  return {};
}

// The compare-exchange lets only one caller, and only from kActive, run the restore. Taking the
// lock keeps the restore from interleaving with a frame being written. Because Flush rechecks the
// state under the same lock, no frame bytes follow the restore. Wake then makes a waiting
// PollEvent see the new state and return.
void TerminalScreen::Fini() {
  State expected = State::kActive;
  if (!state_.compare_exchange_strong(expected, State::kFinished)) return;
  {
    std::lock_guard lock(outputMutex_);
    guard::Disarm();
  }
  Wake();
}

std::optional<ScreenSize> TerminalScreen::QuerySize() const {
  struct winsize ws {};
  // A zero column or row count is treated as an unknown size.
  if (::ioctl(tty_.Get(), TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return std::nullopt;
  }
  return ScreenSize{ws.ws_col, ws.ws_row};
}

// Resizes the grid only when the latest reported size differs from the grid's current one.
void TerminalScreen::ApplyPendingSize() {
  const ScreenSize size = Unpack(pendingSize_.load());
  if (size.width != cells_.Width() || size.height != cells_.Height()) {
    cells_.Resize(size.width, size.height);
  }
}

ScreenSize TerminalScreen::Size() {
  ApplyPendingSize();
  return {cells_.Width(), cells_.Height()};
}

void TerminalScreen::SetContent(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                                Style style) {
  cells_.Set(x, y, mainc, combining, style);
}

CellContent TerminalScreen::GetContent(int x, int y) {
  return cells_.Get(x, y);
}

void TerminalScreen::Clear() {
  Fill(U' ', Style());
}

void TerminalScreen::Fill(char32_t c, Style style) {
  ApplyPendingSize();
  cells_.Fill(c, style);
}

void TerminalScreen::ShowCursor(int x, int y) {
  cursor_ = std::pair(x, y);
}

void TerminalScreen::HideCursor() {
  cursor_.reset();
}

void TerminalScreen::Show() {
  if (state_.load() != State::kActive) return;
  ApplyPendingSize();
  GraphicsPort& graphics = Graphics();
  // A picture that went away is painted over by a frame that repaints every cell.
  if (graphics.TakeRepaint()) writer_->Invalidate();
  // Asked before Write, and the answer is handed to graphics.After below.
  const bool repaint = writer_->WillRepaint(cells_);
  // The frame goes inside one synchronized update, so that the terminal shows it whole; a
  // frame that changes nothing writes nothing, brackets included.
  output_.assign(kFrameBegin);
  writer_->Write(cells_, cursor_, output_);
  // Pictures after the frame's cells, never among them, and in the same update, so that the
  // picture and the frame show together. The cursor and pen are kept as the frame left
  // them, which the diff of the next frame counts on.
  if (std::string picture = graphics.After(repaint); !picture.empty())
    output_ +=
        "\x1b"
        "7" +
        picture +
        "\x1b"
        "8";
  // Only the opening bracket means the frame had nothing to write, so the buffer is emptied and
  // Flush writes nothing.
  if (output_.size() == kFrameBegin.size())
    output_.clear();
  else
    output_ += kFrameEnd;
  Flush();
}

void TerminalScreen::Sync() {
  if (state_.load() != State::kActive) return;
  // Re-reads the size here rather than waiting for SIGWINCH, and invalidates so the whole screen
  // is repainted.
  if (auto size = QuerySize()) pendingSize_.store(Pack(*size));
  writer_->Invalidate();
  Show();
}

void TerminalScreen::EnableMouse() {
  if (state_.load() != State::kActive) return;
  // The guard is told first, so that a signal arriving after kMouseOn is written still switches
  // reporting off.
  guard::SetMouseReporting(true);
  output_ = guard::kMouseOn;
  Flush();
}

// Flush does not clear output_. Every caller replaces its contents before the next write.
void TerminalScreen::Flush() {
  if (output_.empty()) return;
  std::lock_guard lock(outputMutex_);
  if (state_.load() != State::kActive) return;
  // A failed write marks the screen and wakes the polling thread, whose next pass returns one
  // ErrorEvent.
  if (!WriteAll(tty_.Get(), output_.data(), output_.size())) {
    writeFailed_.store(true);
    Wake();
  }
  bytesWritten_.fetch_add(output_.size());
}

// If the pipe is full the write fails, which is harmless: unread bytes already wake poll.
void TerminalScreen::Wake() const {
  const char byte = 'w';
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &byte, 1);
}

// Each pass returns, in order: a queued event, a resize, or the one error report. Otherwise it
// waits for input, a wake byte or the nearest deadline.
std::optional<Event> TerminalScreen::PollEvent() {
  using Clock = KeyDecoder::Clock;
  std::vector<Event> decoded;
  char buffer[4096];
  while (true) {
    if (state_.load() != State::kActive) return std::nullopt;
    if (!inputs_.empty()) {
      Event input = std::move(inputs_.front());
      inputs_.pop_front();
      return input;
    }
    if (guard::TakeResize()) {
      if (auto size = QuerySize()) {
        pendingSize_.store(Pack(*size));
        return ResizeEvent{size->width, size->height};
      }
    }
    if ((readFailed_ || writeFailed_.load()) && !errorReported_) {
      errorReported_ = true;
      return ErrorEvent{"the terminal was closed"};
    }

    int timeout = -1;
    for (auto deadline : {decoder_.Deadline(), probe_.Deadline()}) {
      if (!deadline) continue;
      // Rounds up so poll does not return just short of the deadline. For example, a deadline 2.3
      // ms ahead gives a 3 ms timeout, and one already past gives 0. With no deadline the timeout
      // stays -1 and poll waits without limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      const int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    // After an error only Fini (through the wake pipe) can end the wait.
    pollfd fds[2] = {{wakeRead_.Get(), POLLIN, 0}, {errorReported_ ? -1 : tty_.Get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    // An interrupted poll, for example by SIGWINCH, skips the reads below, and the next pass picks
    // up the resize flag.
    if (ready < 0 && errno != EINTR) {
      readFailed_ = true;
      continue;
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // Drains every wake byte, so that several wakes cost one pass.
      while (::read(wakeRead_.Get(), buffer, sizeof buffer) > 0) {
      }
    }
    // Any event counts, hang-up and error included. The read then returns 0 or fails, which marks
    // the read failure.
    if (ready > 0 && fds[1].revents != 0) {
      const ssize_t n = ::read(tty_.Get(), buffer, sizeof buffer);
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now(), decoded);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        readFailed_ = true;
      }
    }
    // Lets the decoder turn out whatever it was holding whose deadline has now passed.
    decoder_.Expire(Clock::now(), decoded);
    TakeReplies(decoded);
    // A probe that timed out without every answer is settled with what it has.
    if (probe_.Expire(Clock::now())) Graphics().Decide(probe_.Support());
    inputs_.insert(inputs_.end(), decoded.begin(), decoded.end());
    decoded.clear();
  }
}

// Removes every ReplyEvent so the application never receives the terminal's answers. Graphics is
// told whenever a reply completes the probe, or the probe had already decided.
void TerminalScreen::TakeReplies(std::vector<Event>& decoded) {
  std::erase_if(decoded, [this](const Event& event) {
    const auto* reply = std::get_if<ReplyEvent>(&event);
    if (reply == nullptr) return false;
    if (probe_.Answer(*reply) || probe_.Support().decided) Graphics().Decide(probe_.Support());
    return true;
  });
}

}  // namespace term
