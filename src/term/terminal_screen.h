#pragma once

// The screen on the user's terminal. Init opens the controlling terminal (/dev/tty), reads
// TERM's capabilities from terminfo, switches to raw mode and the alternate screen and
// hides the cursor; Fini (or the destructor, or a fatal signal) gives it all back. When the
// program wants pictures (Graphics().ProbeWanted()), Init also asks the terminal what it can
// draw them with; the answers come through the polling thread, and the pictures handed to
// Graphics() are written after the frames. Each frame that writes anything is bracketed as
// a synchronized update (its picture included), so that terminals that know the mode never
// show one half drawn.
//
// Owns the terminal descriptor, the cell grid and the key decoder; the modes to restore are
// kept by the process-wide guard (terminal_guard.h), where a signal handler can reach them.
// Threads: drawing calls from one thread at a time; PollEvent on one polling thread; Fini from any
// thread, which makes a waiting PollEvent return nothing. The descriptors stay open until the
// destructor, so a PollEvent racing with Fini never reads a reused descriptor; destroy the screen
// only after the polling thread has finished.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/unique_fd.h"
#include "term/cell_buffer.h"
#include "term/frame_writer.h"
#include "term/graphics.h"
#include "term/key_decoder.h"
#include "term/screen.h"
#include "term/terminfo.h"

namespace term {

class TerminalScreen final : public Screen {
 public:
  TerminalScreen() = default;
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Fails without touching the terminal when there is no controlling terminal, TERM is
  // unknown to terminfo, or another screen has the terminal. Calling it again while the
  // screen runs does nothing; a finalised screen cannot be started again.
  core::Result<void> Init() override;
  void Fini() override;

  ScreenSize Size() override;
  void SetContent(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                  Style style) override;
  CellContent GetContent(int x, int y) override;
  void Clear() override;
  void Fill(char32_t c, Style style) override;
  void ShowCursor(int x, int y) override;
  void HideCursor() override;
  void Show() override;
  void Sync() override;
  void EnableMouse() override;
  std::optional<Event> PollEvent() override;

  // Bytes written to the terminal so far, for measuring the diff output.
  std::uint64_t BytesWritten() const { return bytesWritten_.load(); }

 private:
  // Takes a size change reported by the polling thread into the grid (drawing thread).
  void ApplyPendingSize();
  void Flush();
  void Wake() const;
  // Takes the terminal's answers out of `decoded` into the probe (polling thread).
  void TakeReplies(std::vector<Event>& decoded);
  std::optional<ScreenSize> QuerySize() const;

  enum class State { kNew, kActive, kFinished };
  std::atomic<State> state_{State::kNew};

  core::UniqueFd tty_;
  core::UniqueFd wakeRead_;   // the polling thread waits on this besides the terminal
  core::UniqueFd wakeWrite_;  // written by Fini, SIGWINCH and failed writes
  TermCaps caps_;

  // Drawing thread.
  CellBuffer cells_;
  std::optional<FrameWriter> writer_;
  std::optional<std::pair<int, int>> cursor_;
  std::string output_;
  ScreenSize fallbackSize_{80, 24};

  // Polling thread.
  KeyDecoder decoder_;
  GraphicsProbe probe_;       // the question about pictures asked at Init, and its answers
  std::deque<Event> inputs_;  // keys and mouse reports decoded, not yet returned
  bool readFailed_ = false;
  bool errorReported_ = false;

  // Shared. The latest size the polling thread saw, packed as width << 32 | height.
  std::atomic<std::uint64_t> pendingSize_{0};
  std::atomic<bool> writeFailed_{false};
  std::atomic<std::uint64_t> bytesWritten_{0};
  std::mutex outputMutex_;  // orders the drawing thread's writes with Fini's restore
};

}  // namespace term
