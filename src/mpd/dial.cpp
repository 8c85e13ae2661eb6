#include "mpd/dial.h"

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
  // libmpdclient takes a host starting with "/" or "@" for a local socket; a TCP type
  // must not end up there.
  if (host.front() == '/' || host.front() == '@')
    return core::Fail("not a host name in address " + Quoted(address));

  unsigned port = 0;
  const char* end = portText.data() + portText.size();
  auto [ptr, ec] = std::from_chars(portText.data(), end, port);
  // Port 0 would make libmpdclient fall back to its default port and environment.
  if (ec != std::errc() || ptr != end || port == 0 || port > 65535)
    return core::Fail("invalid port " + Quoted(portText) + " in address " + Quoted(address));
  return HostPort{std::string(host), port};
}

// The text of a failed connect, with the greeting check named plainly.
core::Error ConnectError(mpd_connection* c, const std::string& address) {
  switch (mpd_connection_get_error(c)) {
    case MPD_ERROR_MALFORMED:
      return {"server at " + Quoted(address) + " did not greet as MPD"};
    case MPD_ERROR_TIMEOUT:
      return {"server at " + Quoted(address) + " did not answer in time"};
    default:
      return {"could not connect to " + Quoted(address) + ": " +
              mpd_connection_get_error_message(c)};
  }
}

// One attempt: libmpdclient connects, reads the greeting and checks "OK MPD".
core::Result<ConnectionPtr> Dial(const char* host, unsigned port, unsigned timeoutMs,
                                 const std::string& address) {
  ConnectionPtr conn(mpd_connection_new(host, port, timeoutMs));
  if (!conn) return core::Fail("out of memory connecting to " + Quoted(address));
  if (mpd_connection_get_error(conn.get()) != MPD_ERROR_SUCCESS)
    return std::unexpected(ConnectError(conn.get(), address));
  // A command goes out in one small write and waits for its reply: Nagle's algorithm would
  // hold the next command back for the previous reply's acknowledgement (40 ms on
  // loopback). A local socket refuses the option, which costs nothing.
  const int one = 1;
  (void)::setsockopt(mpd_connection_get_fd(conn.get()), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return conn;
}

// "tcp4" and "tcp6": the host is resolved here, restricted to one address family, and
// libmpdclient is given the numeric addresses one by one.
core::Result<ConnectionPtr> DialFamily(const HostPort& target, int family, unsigned timeoutMs,
                                       const std::string& address) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(target.port);
  if (int rc = getaddrinfo(target.host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return core::Fail("cannot resolve " + Quoted(target.host) + " as an " +
                      (family == AF_INET ? "IPv4" : "IPv6") + " address: " + gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);

  core::Result<ConnectionPtr> result = core::Fail("no address for " + Quoted(address));
  for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    char numeric[NI_MAXHOST];
    if (getnameinfo(ai->ai_addr, ai->ai_addrlen, numeric, sizeof numeric, nullptr, 0,
                    NI_NUMERICHOST) != 0)
      continue;
    result = Dial(numeric, target.port, timeoutMs, address);
    if (result) break;
  }
  return result;
}

// Opens the socket to the server and reads its greeting.
core::Result<ConnectionPtr> Reach(const Address& address, unsigned timeoutMs) {
  const std::string& type = address.networkType;
  if (type == "unix") {
    if (address.address.empty()) return core::Fail("no socket path given for MPD");
    std::string path = address.address;
    // "@name" is an abstract socket; any other path must be absolute for libmpdclient to
    // take it for a socket rather than a host name.
    if (path.front() != '/' && path.front() != '@') {
      std::error_code ec;
      path = std::filesystem::absolute(path, ec).string();
      if (ec) return core::Fail("cannot resolve socket path " + Quoted(address.address));
    }
    return Dial(path.c_str(), 0, timeoutMs, address.address);
  }
  if (type == "tcp" || type == "tcp4" || type == "tcp6") {
    auto target = SplitHostPort(address.address);
    if (!target) return std::unexpected(target.error());
    if (type == "tcp") return Dial(target->host.c_str(), target->port, timeoutMs, address.address);
    return DialFamily(*target, type == "tcp4" ? AF_INET : AF_INET6, timeoutMs, address.address);
  }
  return core::Fail("unsupported network type " + Quoted(type));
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

core::Result<ConnectionPtr> Connect(const Address& address, unsigned timeoutMs) {
  auto conn = Reach(address, timeoutMs);
  if (!conn || address.password.empty()) return conn;
  if (auto in = LogIn(conn->get(), address); !in) return std::unexpected(in.error());
  return conn;
}

unsigned TimeoutMs(std::chrono::milliseconds timeout) {
  constexpr long long kMax = UINT_MAX / 1000 * 1000;
  long long ms = std::max<long long>(timeout.count(), 1);
  return static_cast<unsigned>(std::min((ms + 999) / 1000 * 1000, kMax));
}

}  // namespace mpd
