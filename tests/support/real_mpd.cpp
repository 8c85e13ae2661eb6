/*
 * Runs a real mpd server for tests, in a directory of its own, with a generated configuration
 * file. Start lays out the files and calls Launch, which writes the config, forks and executes
 * mpd, then polls until the server greets or exits. Over TCP, Launch is retried on fresh free
 * ports only when mpd's output reports the port in use. Stop and Resume end and relaunch the
 * server with the saved options and port. Command sends one line with the stored password, and
 * Update triggers a rescan and polls the status until it finishes.
 */
#include "support/real_mpd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "core/unique_fd.h"
#include "support/server_process.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Run by absolute path through execv, with no PATH search.
constexpr const char* kMpdBinary = "/usr/bin/mpd";
// Loading a generated 100,000-song database takes about a second; leave room for a busy CI.
constexpr auto kReplyTimeout = 60s;
constexpr auto kStopTimeout = 5s;
// Number of free ports tried, because the port FreePort found can be taken before mpd binds it.
constexpr int kPortAttempts = 8;

}  // namespace

core::Result<std::unique_ptr<RealMpd>> RealMpd::Start(Options options) {
  std::unique_ptr<RealMpd> mpd(new RealMpd());
  const std::filesystem::path& dir = mpd->dir_.Path();
  mpd->configFile_ = dir / "mpd.conf";
  mpd->logFile_ = dir / "log";
  mpd->databaseFile_ = dir / "db";
  // An empty musicDirectory gives "music" inside the server's directory.
  mpd->musicDirectory_ = options.musicDirectory.empty() ? dir / "music" : options.musicDirectory;

  std::error_code ec;
  std::filesystem::create_directories(mpd->musicDirectory_, ec);
  if (ec) return core::Fail("cannot create " + mpd->musicDirectory_.string() + ": " + ec.message());
  if (!options.database.empty()) {
    std::filesystem::copy_file(options.database, mpd->databaseFile_, ec);
    if (ec) return core::Fail("cannot copy " + options.database.string() + ": " + ec.message());
  }

  // A socket path cannot clash, so one attempt is made and its result returned.
  if (options.unixSocket) {
    mpd->socketPath_ = dir / "socket";
    bool clash = false;
    if (auto r = mpd->Launch(options, 0, clash); !r) return std::unexpected(r.error());
    return mpd;
  }
  core::Error last{"no attempt made"};
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    auto port = FreePort();
    if (!port) return std::unexpected(port.error());
    bool clash = false;
    auto r = mpd->Launch(options, *port, clash);
    if (r) return mpd;
    last = r.error();
    // Only a port clash is worth a new port; any other failure is returned at once.
    if (!clash) break;
  }
  return std::unexpected(last);
}

core::Result<void> RealMpd::Launch(const Options& options, std::uint16_t port, bool& clash) {
  const std::filesystem::path& dir = dir_.Path();
  {
    // Truncated on every launch, so Resume rewrites the same configuration.
    std::ofstream conf(configFile_, std::ios::trunc);
    conf << "music_directory \"" << musicDirectory_.string() << "\"\n"
         << "db_file \"" << databaseFile_.string() << "\"\n"
         << "state_file \"" << (dir / "state").string() << "\"\n"
         << "log_file \"" << logFile_.string() << "\"\n"
         << "pid_file \"" << (dir / "pid").string() << "\"\n"
         << "auto_update \"no\"\n"
         << "zeroconf_enabled \"no\"\n"
         << "audio_output {\n  type \"null\"\n  name \"null\"\n}\n";
    if (socketPath_.empty()) {
      conf << "bind_to_address \"127.0.0.1\"\nport \"" << port << "\"\n";
    } else {
      conf << "bind_to_address \"" << socketPath_.string() << "\"\n";
    }
    // One password granting all four permissions; Command sends it with each request.
    if (!options.password.empty())
      conf << "password \"" << options.password << "@read,add,control,admin\"\n";
    for (const std::string& line : options.extraConfig) conf << line << "\n";
    if (!conf.flush()) return core::Fail("cannot write " + configFile_.string());
  }
  port_ = port;
  password_ = options.password;
  // Resume passes options_ itself, and this check keeps it from being assigned to itself.
  if (&options != &options_) options_ = options;

  // Everything the child needs is prepared before fork: between fork and exec only
  // async-signal-safe calls are allowed.
  const std::string outputPath = (dir / "output").string();
  // O_CLOEXEC closes these in the exec'd program, while dup2's copies onto the standard
  // descriptors stay open.
  core::UniqueFd output(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  core::UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!output || !devNull) return core::Fail(SystemError("open"));
  const std::string config = configFile_.string();
  char* const argv[] = {const_cast<char*>(kMpdBinary), const_cast<char*>("--no-daemon"),
                        const_cast<char*>(config.c_str()), nullptr};
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return core::Fail(SystemError("fork"));
  if (pid == 0) {
    // No server may outlive a crashed test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PR_SET_PDEATHSIG only covers a parent dying after the call, so a parent already gone is
    // caught by comparing against the pid taken before fork.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(devNull.Get(), STDIN_FILENO);
    ::dup2(output.Get(), STDOUT_FILENO);
    ::dup2(output.Get(), STDERR_FILENO);
    ::execv(kMpdBinary, argv);
    ::_exit(127);
  }
  pid_ = pid;

  // Each round checks for an early exit, then tries a greeting for up to a second, then sleeps
  // 20ms.
  const auto deadline = Clock::now() + options.startTimeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Cleared so that Stop does not signal a process already reaped.
      pid_ = -1;
      const std::string why = ReadFile(dir / "output") + Log();
      // Start retries on another port only when this is true.
      clash = why.find("in use") != std::string::npos;
      return core::Fail("mpd exited at start-up (status " + std::to_string(status) + "): " + why);
    }
    if (Greet(socketPath_, port_, 1s)) return {};
    if (Clock::now() >= deadline) {
      // The child that never greeted is stopped before the failure is returned.
      Stop();
      return core::Fail("mpd did not greet within the start-up time; log: " + Log());
    }
    std::this_thread::sleep_for(20ms);
  }
}

RealMpd::~RealMpd() {
  Stop();
}

void RealMpd::Stop() {
  // Non-positive means no server is running, so Stop may be called again, as the destructor does.
  if (pid_ <= 0) return;
  StopChild(pid_, kStopTimeout);
  pid_ = -1;
}

core::Result<void> RealMpd::Resume() {
  if (pid_ > 0) return core::Fail("mpd is running");
  bool clash = false;
  // Same port and options, with no retry on a clash, so clients can reconnect to the same address.
  return Launch(options_, port_, clash);
}

std::string RealMpd::NetworkAddress() const {
  return socketPath_.empty() ? "127.0.0.1" : socketPath_.string();
}

std::string RealMpd::PortText() const {
  return socketPath_.empty() ? std::to_string(port_) : std::string();
}

std::string RealMpd::Log() const {
  return ReadFile(logFile_);
}

core::Result<std::string> RealMpd::Command(std::string_view line) const {
  return RawCommand(socketPath_, port_, line, kReplyTimeout, password_);
}

core::Result<void> RealMpd::Update(std::chrono::milliseconds timeout) {
  // "rescan", not "update": a library written within the second of the server's first scan
  // (it scans an empty folder when it starts without a database) leaves the folder's time as
  // mpd recorded it, and "update" would skip the folder as unchanged.
  if (auto r = Command("rescan"); !r) return std::unexpected(r.error());
  // The update job is registered before "update" answers, so "updating_db" shows in the
  // status until the new database is in place.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto status = Command("status");
    if (!status) return std::unexpected(status.error());
    // The status reply is checked for a line starting "updating_db:", either first or after a
    // newline.
    if (!status->starts_with("updating_db:") && status->find("\nupdating_db:") == std::string::npos)
      return {};
    // The deadline is checked only after a status still showing the update.
    if (Clock::now() >= deadline) return core::Fail("mpd's database update did not finish");
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace testsupport
