#include "support/pty_terminal.h"

#include "support/exec_image.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// A terminal of known abilities, whatever the parent runs in.
std::map<std::string, std::optional<std::string>> WithTerminalDefaults(
    std::map<std::string, std::optional<std::string>> changes) {
  changes.try_emplace("TERM", "xterm-256color");
  changes.try_emplace("COLORTERM", std::nullopt);
  return changes;
}

std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                  std::chrono::milliseconds(0));
}

}  // namespace

PtyTerminal::PtyTerminal(const std::filesystem::path& program, PtyOptions options)
    : emulator_(options.cols, options.rows) {
  master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_ || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  char slaveName[128];
  if (::ptsname_r(master_.Get(), slaveName, sizeof slaveName) != 0) {
    throw std::runtime_error("cannot name the pseudo-terminal");
  }
  cellWidth_ = options.cellWidth;
  cellHeight_ = options.cellHeight;
  answers_ = std::move(options.answers);
  SetSize(options.cols, options.rows);
  if (!options.silent) emulator_.SetReplySink([this](std::string_view reply) { Type(reply); });

  // Everything the child needs is prepared before fork: only async-signal-safe calls
  // happen between fork and exec.
  ExecImage image(program, options.args, WithTerminalDefaults(options.env));
  const std::string cwd = options.workingDirectory ? options.workingDirectory->string() : "";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory takes terabytes of address space: no limit leaves it room.
  const rlim_t addressSpace = 0;
#else
  const rlim_t addressSpace = options.addressSpace;
#endif

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A session of its own with the pty as its controlling terminal, as a shell would give.
    ::setsid();
    const int slave = ::open(slaveName, O_RDWR);
    if (slave < 0) ::_exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) ::close(slave);
    // Signals the test process ignores or blocks must not leak into the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signo : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::signal(signo, SIG_DFL);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execve(image.Path(), image.Argv(), image.Envp());
    ::_exit(127);
  }
}

PtyTerminal::~PtyTerminal() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + 2s;
  while (!status_ && Clock::now() < deadline) {
    Pump(20ms);
    Reap(false);
  }
  if (!status_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
}

void PtyTerminal::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyTerminal::Resize(int cols, int rows) {
  emulator_.Resize(cols, rows);
  SetSize(cols, rows);
}

void PtyTerminal::SetSize(int cols, int rows) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(cols * cellWidth_);
  size.ws_ypixel = static_cast<unsigned short>(rows * cellHeight_);
  ::ioctl(master_.Get(), TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int signo) const {
  if (pid_ > 0) ::kill(pid_, signo);
}

void PtyTerminal::HangUp() {
  master_.Reset();
}

bool PtyTerminal::Pump(std::chrono::milliseconds wait) {
  const bool read = Read(wait);
  while (ShowNext()) {
  }
  return read;
}

bool PtyTerminal::Read(std::chrono::milliseconds wait) {
  if (!master_) {
    // Nothing more can arrive; just let the time pass for the caller's deadline.
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, static_cast<int>(wait.count()));
    return false;
  }
  pollfd fd{master_.Get(), POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[8192];
  const ssize_t n = ::read(master_.Get(), buffer, sizeof buffer);
  // EIO: every slave descriptor is closed, the program has gone.
  if (n <= 0) {
    gate_.End();
    return false;
  }
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  output_.append(bytes);
  std::erase_if(answers_, [this](const auto& answer) {
    if (output_.find(answer.first) == std::string::npos) return false;
    Type(answer.second);
    return true;
  });
  gate_.Feed(bytes);
  return true;
}

bool PtyTerminal::ShowNext() {
  const std::string piece = gate_.Next();
  if (piece.empty()) return false;
  emulator_.Feed(piece);
  return true;
}

void PtyTerminal::Reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) status_ = status;
}

bool PtyTerminal::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    while (Read(0ms)) {
    }
    // Frame by frame, so that a frame on which `done` holds is seen even when a later one
    // has come with it.
    do {
      if (done()) return true;
    } while (ShowNext());
    const auto left = Left(deadline);
    if (left.count() == 0) return false;
    if (!Read(std::min(left, std::chrono::milliseconds(50)))) Reap(false);
  }
}

bool PtyTerminal::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return emulator_.Text().find(text) != std::string::npos; }, timeout);
}

bool PtyTerminal::WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  auto lastOutput = Clock::now();
  while (Clock::now() < deadline) {
    if (Pump(std::min(quiet, Left(deadline)))) {
      lastOutput = Clock::now();
    } else if (Clock::now() - lastOutput >= quiet) {
      return true;
    }
  }
  return false;
}

std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds timeout) {
  WaitUntil(
      [&] {
        Reap(false);
        return status_.has_value();
      },
      timeout);
  // Collect what was written just before the end.
  while (Pump(0ms)) {
  }
  return status_;
}

bool PtyTerminal::Running() {
  Reap(false);
  return !status_;
}

int PtyTerminal::ExitCode() const {
  return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
}

int PtyTerminal::TermSignal() const {
  return status_ && WIFSIGNALED(*status_) ? WTERMSIG(*status_) : -1;
}

termios PtyTerminal::Modes() const {
  termios modes{};
  // On Linux the master reports the modes of the terminal side.
  ::tcgetattr(master_.Get(), &modes);
  return modes;
}

}  // namespace testsupport
