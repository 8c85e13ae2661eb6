#include "mpd/dial.h"

#include <mpd/async.h>
#include <mpd/client.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

#include "mpd/command.h"
#include "mpd/open_socket.h"

namespace mpd {
namespace {

struct HostPort {
  std::string host;
  unsigned port = 0;
};

// Splits "host:port" (or "[v6-address]:port") at the last ":".
core::Result<HostPort> SplitHostPort(const std::string& address) {
  std::string_view host;
  std::string_view portText;
  if (address.starts_with('[')) {
    std::size_t close = address.find(']');
    if (close == std::string::npos)
      return core::Fail("unterminated \"[\" in address " + Quoted(address));
    host = std::string_view(address).substr(1, close - 1);
    std::string_view rest = std::string_view(address).substr(close + 1);
    if (rest.empty() || rest.front() != ':')
      return core::Fail("no port in address " + Quoted(address));
    portText = rest.substr(1);
  } else {
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return core::Fail("no port in address " + Quoted(address));
    host = std::string_view(address).substr(0, colon);
    portText = std::string_view(address).substr(colon + 1);
  }
  if (portText.empty()) return core::Fail("no port in address " + Quoted(address));
  if (host.empty()) return core::Fail("no host in address " + Quoted(address));
  // A host starting with "/" or "@" would be a local socket to other clients: refused
  // rather than guessed at.
  if (host.front() == '/' || host.front() == '@')
    return core::Fail("not a host name in address " + Quoted(address));

  unsigned port = 0;
  const char* end = portText.data() + portText.size();
  auto [ptr, ec] = std::from_chars(portText.data(), end, port);
  // Port 0 would mean "the default" to other clients: refused rather than guessed at.
  if (ec != std::errc() || ptr != end || port == 0 || port > 65535)
    return core::Fail("invalid port " + Quoted(portText) + " in address " + Quoted(address));
  return HostPort{std::string(host), port};
}

// The text of a greeting libmpdclient refused.
core::Error GreetingError(mpd_connection* c, const std::string& address) {
  if (mpd_connection_get_error(c) == MPD_ERROR_MALFORMED)
    return {"server at " + Quoted(address) + " did not greet as MPD"};
  return {"could not connect to " + Quoted(address) + ": " + mpd_connection_get_error_message(c)};
}

// libmpdclient takes over the socket once it is open and the server has greeted: it checks
// the greeting ("OK MPD ...") and reads every reply from there on.
core::Result<ConnectionPtr> TakeOver(Greeted greeted, unsigned timeoutMs,
                                     const std::string& address) {
  mpd_async* async = mpd_async_new(greeted.fd.Get());
  if (async == nullptr) return core::Fail("out of memory connecting to " + Quoted(address));
  greeted.fd.Release();  // the connection closes it from now on
  ConnectionPtr conn(mpd_connection_new_async(async, greeted.greeting.c_str()));
  if (!conn) return core::Fail("out of memory connecting to " + Quoted(address));
  if (mpd_connection_get_error(conn.get()) != MPD_ERROR_SUCCESS)
    return std::unexpected(GreetingError(conn.get(), address));
  mpd_connection_set_timeout(conn.get(), timeoutMs);
  // A command goes out in one small write and waits for its reply: Nagle's algorithm would
  // hold the next command back for the previous reply's acknowledgement (40 ms on
  // loopback). A local socket refuses the option, which costs nothing.
  const int one = 1;
  (void)::setsockopt(mpd_connection_get_fd(conn.get()), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return conn;
}

// Where the socket goes for `address`.
core::Result<SocketTarget> TargetOf(const Address& address) {
  const std::string& type = address.networkType;
  if (type == "unix") {
    if (address.address.empty()) return core::Fail("no socket path given for MPD");
    std::string path = address.address;
    // "@name" is an abstract socket; a relative path is taken from the working directory.
    if (path.front() != '/' && path.front() != '@') {
      std::error_code ec;
      path = std::filesystem::absolute(path, ec).string();
      if (ec) return core::Fail("cannot resolve socket path " + Quoted(address.address));
    }
    return SocketTarget{.path = std::move(path), .host = {}, .port = 0, .family = 0};
  }
  if (type == "tcp" || type == "tcp4" || type == "tcp6") {
    auto target = SplitHostPort(address.address);
    if (!target) return std::unexpected(target.error());
    const int family = type == "tcp" ? AF_UNSPEC : type == "tcp4" ? AF_INET : AF_INET6;
    return SocketTarget{
        .path = {}, .host = std::move(target->host), .port = target->port, .family = family};
  }
  return core::Fail("unsupported network type " + Quoted(type));
}

// Opens the socket to the server and reads its greeting.
core::Result<ConnectionPtr> Reach(const Address& address, unsigned timeoutMs,
                                  const std::stop_token& stop) {
  auto target = TargetOf(address);
  if (!target) return std::unexpected(target.error());
  auto greeted = OpenSocket(*target, std::chrono::milliseconds(timeoutMs), stop, address.address);
  if (!greeted) return std::unexpected(greeted.error());
  return TakeOver(std::move(*greeted), timeoutMs, address.address);
}

// `text` with every occurrence of `secret` blotted out: what a server says about a refused
// password must not show the password, should it quote it.
std::string Blotted(std::string text, std::string_view secret) {
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
  return text;
}

// Sends the password, first of all, so that every later command runs with its permissions.
core::Result<void> LogIn(mpd_connection* c, const Address& address) {
  const Command command{"password", {address.password}};
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  if (mpd_run_password(c, address.password.c_str())) return {};
  const bool refused = mpd_connection_get_error(c) == MPD_ERROR_SERVER;
  const std::string cause = Blotted(mpd_connection_get_error_message(c), address.password);
  if (refused)
    return core::Fail("server at " + Quoted(address.address) + " refused the password: " + cause);
  return core::Fail("could not log in to " + Quoted(address.address) + ": " + cause);
}

}  // namespace

Address ComposeAddress(std::string_view networkType, std::string_view networkAddress,
                       std::string_view port) {
  Address out{std::string(networkType), std::string(networkAddress)};
  if (networkType == "tcp") {
    out.address += ':';
    out.address += port;
  } else if (networkType != "unix") {
    out.address += port;
  }
  return out;
}

void ConnectionDeleter::operator()(mpd_connection* c) const {
  mpd_connection_free(c);
}

core::Result<ConnectionPtr> Connect(const Address& address, unsigned timeoutMs,
                                    const std::stop_token& stop) {
  auto conn = Reach(address, timeoutMs, stop);
  if (!conn || address.password.empty()) return conn;
  // A stop while the server answers the password ends the wait: the socket is shut down.
  const int fd = mpd_connection_get_fd(conn->get());
  const std::stop_callback giveUp(stop, [fd] { ::shutdown(fd, SHUT_RDWR); });
  if (auto in = LogIn(conn->get(), address); !in) return std::unexpected(in.error());
  return conn;
}

unsigned TimeoutMs(std::chrono::milliseconds timeout) {
  constexpr long long kMax = UINT_MAX / 1000 * 1000;
  long long ms = std::max<long long>(timeout.count(), 1);
  return static_cast<unsigned>(std::min((ms + 999) / 1000 * 1000, kMax));
}

}  // namespace mpd
