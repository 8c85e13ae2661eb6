#include "term/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace term::guard {
namespace {

// Signals whose default action ends the process, and would leave the terminal raw and on
// the alternate screen. SIGINT and SIGQUIT are among them: raw mode keeps the keyboard from
// sending them, but `kill` can. The real-time signals (SIGRTMIN to SIGRTMAX) end it too.
// SIGPIPE is left alone: the program ignores it.
constexpr std::array kFatalSignals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGBUS,
                                      SIGFPE,  SIGILL,  SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM,
                                      SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
                                      SIGIO,   SIGPWR,  SIGSTKFLT};

// Calls `handle` with every signal above, the real-time ones included.
template <typename F>
void ForEachFatalSignal(F handle) {
  for (int signo : kFatalSignals) handle(signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) handle(signo);
}

// Everything the handlers read. Written only while no handler is installed.
constexpr std::size_t kRestoreCapacity = 256;
char restoreBytes[kRestoreCapacity];
std::size_t restoreLength = 0;
int terminalFd = -1;
int resizeWakeFd = -1;
termios savedModes{};
struct sigaction previousActions[NSIG];
bool installed[NSIG];
struct sigaction previousWinch {};

// Set while the restore job belongs to the handlers; whoever clears it does the job.
std::atomic<bool> armed{false};
// Guards the installing and removing of handlers (Arm and Disarm, never the handlers).
std::mutex installMutex;
bool handlersInstalled = false;
std::atomic<bool> resized{false};
// Mouse reporting is on: the restore switches it off.
std::atomic<bool> mouseReporting{false};
// The erase of the terminal's pictures, once set; the flag is raised after the bytes are in.
char graphicsEraseBytes[kRestoreCapacity];
std::size_t graphicsEraseLength = 0;
std::atomic<bool> graphicsEraseClaimed{false};
std::atomic<bool> graphicsErase{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void RestoreTerminal() {
  if (mouseReporting.exchange(false)) WriteAll(terminalFd, kMouseOff.data(), kMouseOff.size());
  if (graphicsErase.load()) WriteAll(terminalFd, graphicsEraseBytes, graphicsEraseLength);
  WriteAll(terminalFd, restoreBytes, restoreLength);
  ::tcsetattr(terminalFd, TCSANOW, &savedModes);
}

void OnFatalSignal(int signo) {
  const int savedErrno = errno;
  if (armed.exchange(false)) RestoreTerminal();
  // Back to what was there before (usually the default action) and deliver the signal
  // again: it arrives when this handler returns, and the process ends as it would have.
  ::sigaction(signo, &previousActions[signo], nullptr);
  ::raise(signo);
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  resized.store(true);
  const char byte = 'r';
  [[maybe_unused]] const ssize_t n = ::write(resizeWakeFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool Arm(int fd, const termios& modes, std::string_view restore, int wakeFd) {
  std::lock_guard lock(installMutex);
  if (handlersInstalled || restore.size() > kRestoreCapacity) return false;
  std::memcpy(restoreBytes, restore.data(), restore.size());
  restoreLength = restore.size();
  terminalFd = fd;
  resizeWakeFd = wakeFd;
  savedModes = modes;
  resized.store(false);
  mouseReporting.store(false);
  graphicsErase.store(false);
  graphicsEraseClaimed.store(false);

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  ForEachFatalSignal([&action](int signo) {
    installed[signo] = false;
    if (::sigaction(signo, nullptr, &previousActions[signo]) != 0) return;
    // A signal the user chose to ignore (nohup) must stay ignored.
    if (previousActions[signo].sa_handler == SIG_IGN) return;
    installed[signo] = ::sigaction(signo, &action, nullptr) == 0;
  });
  armed.store(true);

  struct sigaction winch {};
  winch.sa_handler = OnResize;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  ::sigaction(SIGWINCH, &winch, &previousWinch);
  handlersInstalled = true;
  return true;
}

void Disarm(bool restore) {
  std::lock_guard lock(installMutex);
  if (!handlersInstalled) return;
  if (armed.exchange(false) && restore) RestoreTerminal();
  ForEachFatalSignal([](int signo) {
    if (installed[signo]) ::sigaction(signo, &previousActions[signo], nullptr);
    installed[signo] = false;
  });
  ::sigaction(SIGWINCH, &previousWinch, nullptr);
  handlersInstalled = false;
}

bool TakeResize() {
  return resized.exchange(false);
}

void SetMouseReporting(bool on) {
  mouseReporting.store(on);
}

bool SetGraphicsErase(std::string_view bytes) {
  if (bytes.size() > kRestoreCapacity) return false;
  if (graphicsEraseClaimed.exchange(true)) return true;
  std::memcpy(graphicsEraseBytes, bytes.data(), bytes.size());
  graphicsEraseLength = bytes.size();
  graphicsErase.store(true);
  return true;
}

}  // namespace term::guard
