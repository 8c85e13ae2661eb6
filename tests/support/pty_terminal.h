#pragma once

// Runs a program in a pseudo-terminal of a given size with an emulated terminal on the
// other side, for end-to-end tests: type keys, wait for text or for the output to settle,
// read the screen back, resize, and collect the exit status. The emulator is shown whole
// frames only: a frame the program brackets as a synchronized update reaches it once the
// update has ended (see FrameGate), so a test never reads a screen half drawn. Owns the pty
// master and the child process, which the destructor stops by its pid (SIGTERM, then
// SIGKILL) and reaps. Not thread-safe: one test thread drives it. Waits poll with a deadline;
// nothing here sleeps for a fixed time.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"
#include "support/frame_gate.h"
#include "support/terminal_emulator.h"

namespace testsupport {

using namespace std::chrono_literals;

// Generous, because sanitizer builds run several times slower.
inline constexpr std::chrono::milliseconds kPtyTimeout = 10s;

struct PtyOptions {
  int cols = 80;
  int rows = 24;
  // The pixel size of a cell the terminal reports with its size; 0, as most terminals
  // without graphics report, gives no pixel size.
  int cellWidth = 0;
  int cellHeight = 0;
  std::vector<std::string> args{};
  // Environment of the child: the parent's, with these set (an empty optional unsets).
  // TERM is xterm-256color and COLORTERM unset unless given here.
  std::map<std::string, std::optional<std::string>> env{};
  std::optional<std::filesystem::path> workingDirectory{};
  // Answers the emulated terminal gives besides its own: once the program has written the
  // first text, the second is typed back, before anything the emulator answers to the same
  // output (as a terminal answering in order would). Each answer is given once.
  std::vector<std::pair<std::string, std::string>> answers{};
  // A terminal that answers nothing: the emulator's own answers are not sent either.
  bool silent = false;
  // The child's address space in bytes (RLIMIT_AS), as a machine short of memory gives it;
  // 0 leaves the parent's limit, and so does a sanitizer build.
  std::size_t addressSpace = 0;
};

// What the keyboard sends for the keys tests type (xterm, cursor keys in normal mode).
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kBacktab = "\x1b[Z";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";
inline constexpr std::string_view kDelete = "\x1b[3~";
// Ctrl with a letter: Ctrl('c') is "\x03".
inline std::string Ctrl(char letter) {
  return std::string(1, static_cast<char>(letter & 0x1F));
}
// Alt with a character, sent as an ESC prefix.
inline std::string Alt(std::string_view key) {
  return "\x1b" + std::string(key);
}
}  // namespace keys

class PtyTerminal {
 public:
  // Starts `program` with `options.args`; throws std::runtime_error when it cannot.
  explicit PtyTerminal(const std::filesystem::path& program, PtyOptions options = {});
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  pid_t Pid() const { return pid_; }

  // Sends bytes as if typed (see keys:: for special keys).
  void Type(std::string_view bytes);
  // Changes the window size; the kernel tells the program with SIGWINCH.
  void Resize(int cols, int rows);
  void Signal(int signo) const;
  // Closes the terminal as a closed window would: the program gets SIGHUP and reads fail.
  void HangUp();

  // Reads output until `text` is on the screen; false at the deadline.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kPtyTimeout);
  // Reads output until `done` holds, checked on each whole frame in turn (and on the screen
  // as it is, first); false at the deadline. The screen is then left at the frame on which
  // `done` held, even when later ones have been read.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = kPtyTimeout);
  // Reads output until none came for `quiet`; false when it never settled before `timeout`.
  bool WaitQuiet(std::chrono::milliseconds quiet = 150ms,
                 std::chrono::milliseconds timeout = kPtyTimeout);
  // Reads output until the program has ended; its wait status, or nothing at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = kPtyTimeout);

  bool Running();
  // Exit code when the program ended normally, its signal when it was killed; -1 otherwise.
  int ExitCode() const;
  int TermSignal() const;

  const TerminalEmulator& Screen() const { return emulator_; }
  std::string Row(int y) const { return emulator_.Row(y); }
  std::string Text() const { return emulator_.Text(); }
  EmulatedCell Cell(int x, int y) const { return emulator_.Cell(x, y); }
  // Every byte the program has written so far.
  const std::string& Output() const { return output_; }
  // The terminal modes the program left on its side of the pty.
  termios Modes() const;

 private:
  // Reads what is available, waiting at most `wait`, and shows all of it that is whole;
  // true when something was read.
  bool Pump(std::chrono::milliseconds wait);
  // Reads what is available into the gate, waiting at most `wait`; true when something was
  // read.
  bool Read(std::chrono::milliseconds wait);
  // Hands the emulator the gate's next piece (at most one frame); true when there was one.
  bool ShowNext();
  void Reap(bool block);

  // Tells the program's side the size in cells and in pixels.
  void SetSize(int cols, int rows);

  core::UniqueFd master_;
  std::vector<std::pair<std::string, std::string>> answers_;  // those not yet given
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  FrameGate gate_;
  TerminalEmulator emulator_;
};

}  // namespace testsupport
