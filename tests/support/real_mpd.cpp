#include "support/real_mpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "core/unique_fd.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kMpdBinary = "/usr/bin/mpd";
// Loading a generated 100,000-song database takes about a second; leave room for a busy CI.
constexpr auto kStartTimeout = 30s;
constexpr auto kReplyTimeout = 60s;
constexpr auto kStopTimeout = 5s;
constexpr int kPortAttempts = 8;

std::string SystemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A port that was free a moment ago. Another process may still take it before mpd binds
// it; Start retries then.
core::Result<std::uint16_t> FreePort() {
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return core::Fail(SystemError("socket"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return core::Fail(SystemError("bind"));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return core::Fail(SystemError("getsockname"));
  return ntohs(addr.sin_port);
}

// Reads "\n"-terminated lines from a socket, each read bounded by a deadline.
class LineReader {
 public:
  LineReader(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  core::Result<std::string> Next() {
    for (;;) {
      if (auto end = buffer_.find('\n', scanned_); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left <= 0ms) return core::Fail("no reply from mpd in time");
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) return core::Fail(SystemError("poll"));
      if (ready <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno != EINTR) return core::Fail(SystemError("read"));
      if (n == 0) return core::Fail("mpd closed the connection");
      if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  Clock::time_point deadline_;
  std::string buffer_;
  std::size_t scanned_ = 0;
};

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

core::Result<core::UniqueFd> Connect(const std::filesystem::path& socketPath, std::uint16_t port) {
  if (!socketPath.empty()) {
    core::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return core::Fail(SystemError("socket"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof addr.sun_path) return core::Fail("socket path too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      return core::Fail(SystemError("connect " + path));
    return fd;
  }
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return core::Fail(SystemError("socket"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return core::Fail(SystemError("connect 127.0.0.1:" + std::to_string(port)));
  return fd;
}

// Opens a connection and checks the greeting.
core::Result<core::UniqueFd> Greet(const std::filesystem::path& socketPath, std::uint16_t port,
                                   std::chrono::milliseconds timeout) {
  auto fd = Connect(socketPath, port);
  if (!fd) return std::unexpected(fd.error());
  LineReader reader(fd->Get(), Clock::now() + timeout);
  auto greeting = reader.Next();
  if (!greeting) return std::unexpected(greeting.error());
  if (!greeting->starts_with("OK MPD ")) return core::Fail("unexpected greeting: " + *greeting);
  return std::move(*fd);
}

// Waits up to `timeout` for the child to end; true when it has (and was reaped).
bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

core::Result<std::unique_ptr<RealMpd>> RealMpd::Start(Options options) {
  std::unique_ptr<RealMpd> mpd(new RealMpd());
  const std::filesystem::path& dir = mpd->dir_.Path();
  mpd->configFile_ = dir / "mpd.conf";
  mpd->logFile_ = dir / "log";
  mpd->databaseFile_ = dir / "db";
  mpd->musicDirectory_ = options.musicDirectory.empty() ? dir / "music" : options.musicDirectory;

  std::error_code ec;
  std::filesystem::create_directories(mpd->musicDirectory_, ec);
  if (ec) return core::Fail("cannot create " + mpd->musicDirectory_.string() + ": " + ec.message());
  if (!options.database.empty()) {
    std::filesystem::copy_file(options.database, mpd->databaseFile_, ec);
    if (ec) return core::Fail("cannot copy " + options.database.string() + ": " + ec.message());
  }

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
    if (!clash) break;
  }
  return std::unexpected(last);
}

core::Result<void> RealMpd::Launch(const Options& options, std::uint16_t port, bool& clash) {
  const std::filesystem::path& dir = dir_.Path();
  {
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
    if (!options.password.empty())
      conf << "password \"" << options.password << "@read,add,control,admin\"\n";
    for (const std::string& line : options.extraConfig) conf << line << "\n";
    if (!conf.flush()) return core::Fail("cannot write " + configFile_.string());
  }
  port_ = port;
  password_ = options.password;

  // Everything the child needs is prepared before fork: between fork and exec only
  // async-signal-safe calls are allowed.
  const std::string outputPath = (dir / "output").string();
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
    if (::getppid() != parent) ::_exit(127);
    ::dup2(devNull.Get(), STDIN_FILENO);
    ::dup2(output.Get(), STDOUT_FILENO);
    ::dup2(output.Get(), STDERR_FILENO);
    ::execv(kMpdBinary, argv);
    ::_exit(127);
  }
  pid_ = pid;

  const auto deadline = Clock::now() + kStartTimeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      const std::string why = ReadFile(dir / "output") + Log();
      clash = why.find("in use") != std::string::npos;
      return core::Fail("mpd exited at start-up (status " + std::to_string(status) + "): " + why);
    }
    if (Greet(socketPath_, port_, 1s)) return {};
    if (Clock::now() >= deadline) {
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
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!Reap(pid_, kStopTimeout)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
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
  auto fd = Greet(socketPath_, port_, kReplyTimeout);
  if (!fd) return std::unexpected(fd.error());
  LineReader reader(fd->Get(), Clock::now() + kReplyTimeout);
  if (!password_.empty()) {
    if (!SendAll(fd->Get(), "password \"" + password_ + "\"\n"))
      return core::Fail(SystemError("send to mpd"));
    auto answer = reader.Next();
    if (!answer) return std::unexpected(answer.error());
    if (*answer != "OK") return core::Fail("mpd refused the password: " + *answer);
  }
  if (!SendAll(fd->Get(), std::string(line) + "\n")) return core::Fail(SystemError("send to mpd"));
  std::string reply;
  for (;;) {
    auto next = reader.Next();
    if (!next) return std::unexpected(next.error());
    if (*next == "OK") break;
    if (next->starts_with("ACK ")) return core::Fail(*next);
    reply += *next;
    reply += '\n';
  }
  SendAll(fd->Get(), "close\n");
  return reply;
}

core::Result<void> RealMpd::Update(std::chrono::milliseconds timeout) {
  if (auto r = Command("update"); !r) return std::unexpected(r.error());
  // The update job is registered before "update" answers, so "updating_db" shows in the
  // status until the new database is in place.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto status = Command("status");
    if (!status) return std::unexpected(status.error());
    if (!status->starts_with("updating_db:") && status->find("\nupdating_db:") == std::string::npos)
      return {};
    if (Clock::now() >= deadline) return core::Fail("mpd's database update did not finish");
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace testsupport
