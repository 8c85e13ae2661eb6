/*
 * Starts Mopidy as a child process over a private copy of the fixture library, and stops it again.
 * Start writes the music, then tries up to kPortAttempts ports. Each Launch rewrites the
 * configuration for its port, runs a one-off library scan when no scan data exists yet, spawns the
 * server and polls until it greets or fails. Spawn is the one place that forks: each child gets
 * the private environment from ChildEnvironment and writes to the shared log file, and Launch
 * searches that log for a port clash. The pid_ field ties the running server to Stop, which the
 * destructor calls.
 */
#include "support/mopidy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/unique_fd.h"
#include "support/library_fixture.h"
#include "support/server_process.h"

// The process's environment, which ChildEnvironment copies into the child's.
extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kMopidyBinary = "/usr/bin/mopidy";
// Mopidy takes a few seconds to start on an idle machine; leave room for a busy CI.
constexpr auto kScanTimeout = 120s;
constexpr auto kStartTimeout = 120s;
constexpr auto kReplyTimeout = 60s;
constexpr auto kStopTimeout = 10s;
// Retries are only for port clashes; any other start-up failure ends Start at once.
constexpr int kPortAttempts = 4;

// The child's environment: the parent's, with the home and XDG directories moved into `dir`
// so that nothing of the user's is read or written.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& dir) {
  // Each name here replaces any inherited value: inherited entries with these names are dropped
  // below and the new ones appended, so no name appears twice.
  const std::vector<std::pair<std::string, std::string>> overrides = {
      {"HOME", dir.string()},
      {"XDG_CONFIG_HOME", (dir / "config").string()},
      {"XDG_DATA_HOME", (dir / "data").string()},
      {"XDG_CACHE_HOME", (dir / "cache").string()},
      {"XDG_MUSIC_DIR", (dir / "music").string()},
  };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view pair = *entry;
    // An entry without '=' keeps its whole text as its name, because find then returns npos.
    const std::string_view name = pair.substr(0, pair.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || name == key;
    if (!replaced) env.emplace_back(pair);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

// The pointers point into the buffers of `texts`, so `texts` must outlive them and must not
// change. The trailing null ends the list, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits up to `timeout` for the child to end; its exit status, or -1 when it did not end.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

core::Result<std::unique_ptr<Mopidy>> Mopidy::Start(Options options) {
  if (::access(kMopidyBinary, X_OK) != 0)
    return core::Fail(std::string(kMopidyBinary) +
                      " is not installed: run scripts/setup-deps as root (Debian's mopidy, "
                      "mopidy-mpd and mopidy-local)");
  std::unique_ptr<Mopidy> mopidy(new Mopidy());
  const std::filesystem::path& dir = mopidy->dir_.Path();
  mopidy->musicDirectory_ = dir / "music";
  mopidy->configFile_ = dir / "mopidy.conf";
  mopidy->logFile_ = dir / "log";
  if (auto written = WriteFixtureLibrary(mopidy->musicDirectory_); !written)
    return std::unexpected(written.error());
  if (options.addSongs) {
    if (auto added = options.addSongs(mopidy->musicDirectory_); !added)
      return std::unexpected(added.error());
  }

  // Holds the latest launch error, which is returned once the attempts run out.
  core::Error last{"no attempt made"};
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    auto port = FreePort();
    if (!port) return std::unexpected(port.error());
    bool clash = false;
    auto launched = mopidy->Launch(*port, clash);
    if (launched) return mopidy;
    last = launched.error();
    // A failure that is not a clash would repeat on another port.
    if (!clash) break;
  }
  return std::unexpected(last);
}

core::Result<void> Mopidy::Launch(std::uint16_t port, bool& clash) {
  const std::filesystem::path& dir = dir_.Path();
  {
    // Truncated and rewritten on each attempt, because the port line changes between attempts.
    std::ofstream conf(configFile_, std::ios::trunc);
    conf << "[core]\ncache_dir = " << (dir / "cache").string()
         << "\nconfig_dir = " << (dir / "config").string()
         << "\ndata_dir = " << (dir / "data").string() << "\n"
         << "[logging]\ncolor = false\n"
         // In step with the clock, so that a song plays for its length rather than at once.
         << "[audio]\noutput = fakesink sync=true\n"
         << "[http]\nenabled = false\n"
         << "[file]\nenabled = false\n"
         << "[local]\nmedia_dir = " << musicDirectory_.string() << "\n"
         << "[mpd]\nhostname = 127.0.0.1\nport = " << port << "\nzeroconf =\n";
    if (!conf.flush()) return core::Fail("cannot write " + configFile_.string());
  }
  port_ = port;

  // The library is read from the files once, before the server runs.
  if (!std::filesystem::exists(dir / "data" / "local")) {
    // The scan data survives a failed attempt, so a retry on another port skips the scan.
    const pid_t scan = Spawn({"local", "scan"});
    if (scan < 0) return core::Fail("cannot start mopidy: " + std::string(std::strerror(errno)));
    const int status = WaitForExit(scan, kScanTimeout);
    if (status != 0) {
      // -1 means the scan outlived kScanTimeout and is still running, so it is stopped before
      // returning.
      if (status < 0) StopChild(scan, kStopTimeout);
      return core::Fail("mopidy local scan failed (status " + std::to_string(status) +
                        "): " + Log());
    }
  }

  pid_ = Spawn({});
  if (pid_ < 0) return core::Fail("cannot start mopidy: " + std::string(std::strerror(errno)));
  const auto deadline = Clock::now() + kStartTimeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // This waitpid has already reaped the child, so Stop must not wait for it again.
      pid_ = -1;
      clash = Log().find("Address already in use") != std::string::npos;
      return core::Fail("mopidy exited at start-up: " + Log());
    }
    if (Greet({}, port_, 1s)) return {};
    // The frontend that could not bind its port leaves the rest of the server running.
    if (Log().find("Address already in use") != std::string::npos) clash = true;
    if (clash || Clock::now() >= deadline) {
      Stop();
      return core::Fail("mopidy did not greet within the start-up time: " + Log());
    }
    std::this_thread::sleep_for(100ms);
  }
}

pid_t Mopidy::Spawn(const std::vector<std::string>& args) {
  // Everything the child needs is prepared before fork: between fork and exec only
  // async-signal-safe calls are allowed.
  std::vector<std::string> argv = {kMopidyBinary, "--config", configFile_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment(dir_.Path());
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  core::UniqueFd log(::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  core::UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!log || !devNull) return -1;
  // Taken before fork, so the child can compare it with its parent afterwards.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // In the parent this is the child's pid, or -1 with errno set when fork failed, which Launch
  // reports through strerror(errno).
  if (pid != 0) return pid;
  // No server may outlive a crashed test.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, the death signal would never come, so the child
  // ends itself.
  if (::getppid() != parent) ::_exit(127);
  ::dup2(devNull.Get(), STDIN_FILENO);
  ::dup2(log.Get(), STDOUT_FILENO);
  ::dup2(log.Get(), STDERR_FILENO);
  if (::chdir(dir_.Path().c_str()) != 0) ::_exit(127);
  ::execve(kMopidyBinary, argvPointers.data(), envPointers.data());
  ::_exit(127);
}

Mopidy::~Mopidy() {
  Stop();
}

void Mopidy::Stop() {
  // Also makes a second call do nothing, since pid_ is -1 after the first.
  if (pid_ <= 0) return;
  StopChild(pid_, kStopTimeout);
  pid_ = -1;
}

std::string Mopidy::Log() const {
  return ReadFile(logFile_);
}

core::Result<std::string> Mopidy::Command(std::string_view line) const {
  // port_ is set by Launch before the server is spawned.
  return RawCommand({}, port_, line, kReplyTimeout);
}

}  // namespace testsupport
