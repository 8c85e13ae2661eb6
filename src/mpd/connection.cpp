#include "mpd/connection.h"

#include <mpd/async.h>
#include <mpd/client.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <utility>

#include "mpd/line_reader.h"

namespace mpd {

namespace {

// The most arguments one command may carry; the protocol's longest commands (searches
// with several tag/value pairs) stay well below it.
constexpr std::size_t kMaxArgs = 16;

std::string Quoted(std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly) about "\"" + ... .
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// libmpdclient takes the arguments as C varargs, so each possible count gets its own
// instantiation and a table picks the right one at run time. Quoting stays the library's.
template <std::size_t... I>
bool SendWith(mpd_connection* c, const Command& command, std::index_sequence<I...>) {
  return mpd_send_command(c, command.name.c_str(), command.args[I].c_str()...,
                          static_cast<const char*>(nullptr));
}

template <std::size_t N>
bool SendN(mpd_connection* c, const Command& command) {
  return SendWith(c, command, std::make_index_sequence<N>{});
}

template <std::size_t... N>
constexpr auto MakeSenders(std::index_sequence<N...>) {
  return std::array{&SendN<N>...};
}

constexpr auto kSenders = MakeSenders(std::make_index_sequence<kMaxArgs + 1>{});

// A decimal integer with an optional sign: "+5" is how a relative seek is written.
bool IsInteger(std::string_view arg) {
  if (arg.starts_with('-') || arg.starts_with('+')) arg.remove_prefix(1);
  return !arg.empty() && arg.size() <= 20 &&
         std::all_of(arg.begin(), arg.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool Send(mpd_connection* c, const Command& command) {
  // Numbers go bare ("setvol 40", "play 3", "seekcur +5"), as the protocol writes them: the server
  // reads a bare number exactly as a quoted one, and nothing but digits and one sign ever goes out
  // unquoted.
  if (!command.args.empty() && std::all_of(command.args.begin(), command.args.end(), IsInteger)) {
    std::string line = command.name;
    for (const std::string& arg : command.args) line.append(1, ' ').append(arg);
    return mpd_send_command(c, line.c_str(), static_cast<const char*>(nullptr));
  }
  return kSenders[command.args.size()](c, command);
}

// A line break in an argument would end the command early and let the rest of the text
// (a file name, a search typed by the user) run as a command of its own; a NUL would cut
// the argument short. Neither can be quoted, so such a command is refused before sending.
core::Result<void> CheckCommand(const Command& command) {
  if (command.name.empty() || command.name.find_first_of(" \t\r\n\"'\\") != std::string::npos ||
      command.name.find('\0') != std::string::npos)
    return core::Fail("invalid MPD command name " + Quoted(command.name));
  if (command.args.size() > kMaxArgs)
    return core::Fail("too many arguments for MPD command \"" + command.name + "\"");
  for (const std::string& arg : command.args)
    if (arg.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return core::Fail("argument of MPD command \"" + command.name +
                        "\" contains a line break or NUL character");
  return {};
}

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

// Reaches the server and logs in when there is a password.
core::Result<ConnectionPtr> Connect(const Address& address, unsigned timeoutMs) {
  auto conn = Reach(address, timeoutMs);
  if (!conn || address.password.empty()) return conn;
  if (auto in = LogIn(conn->get(), address); !in) return std::unexpected(in.error());
  return conn;
}

// The time limit as libmpdclient is given it. Debian's libmpdclient 2.20 reads the part
// below one second as microseconds (a limit of 200 ms fires after 0.2 ms, one of 1500 ms
// after one second), so the limit is rounded up to whole seconds; 0 would mean "the
// default or $MPD_TIMEOUT".
unsigned TimeoutMs(std::chrono::milliseconds timeout) {
  constexpr long long kMax = UINT_MAX / 1000 * 1000;
  long long ms = std::max<long long>(timeout.count(), 1);
  return static_cast<unsigned>(std::min((ms + 999) / 1000 * 1000, kMax));
}

// How reading a reply ended.
enum class ReadEnd {
  kComplete,  // up to "OK" or "list_OK"
  kFailed,    // the connection's error state tells why
  kTooLarge,  // the reply outgrew `budget`; the rest was not read
};

// Splits a reply's pairs into entries, gathering each in `entry` and handing it to `sink`
// (which may take its contents) once it is complete: at the next entry's first line, or at
// the reply's end.
//
// A listing's entries each start at "file", "directory" or "playlist"; only songs are
// kept, so a directory or playlist entry is skipped together with the attributes that
// follow it ("Last-Modified", ...). A reply that starts with some other key (status,
// stats) is one entry, and there "playlist" is the queue version, an ordinary attribute.
// `withDirectories`: directory entries are kept too, each an entry of its own.
template <typename Sink>
class EntryGatherer {
 public:
  EntryGatherer(Attributes& entry, Sink& sink, bool withDirectories = false)
      : entry_(entry), sink_(sink), withDirectories_(withDirectories) {}

  void Pair(std::string_view key, std::string_view value) {
    if (key == "file" || (withDirectories_ && key == "directory")) {
      listing_ = true;
      skipping_ = false;
      HandOver();
    } else if ((key == "directory" || key == "playlist") && (listing_ || !started_)) {
      listing_ = true;
      skipping_ = true;
    }
    if (!skipping_) {
      started_ = true;
      entry_.Add(key, value);
    }
  }

  // The reply is complete: the last entry goes too.
  void End() { HandOver(); }

 private:
  void HandOver() {
    if (!entry_.Empty()) sink_(entry_);
    entry_.Clear();
  }

  Attributes& entry_;
  Sink& sink_;
  bool withDirectories_;
  bool listing_ = false;   // an entry key has been seen
  bool skipping_ = false;  // inside a directory or playlist entry
  bool started_ = false;   // a pair has been kept
};

// Reads the pairs of one reply through libmpdclient into entries (see EntryGatherer),
// counting their bytes against `budget`. On a failure `entry` holds the entry that was
// being read.
template <typename Sink>
ReadEnd ReadEntries(mpd_connection* c, Attributes& entry, Sink&& sink, std::size_t& budget) {
  EntryGatherer gatherer(entry, sink);
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    std::string_view key = pair->name;
    std::string_view value = pair->value;
    const std::size_t size = key.size() + value.size();
    if (size > budget) {
      mpd_return_pair(c, pair);
      return ReadEnd::kTooLarge;
    }
    budget -= size;
    gatherer.Pair(key, value);
    mpd_return_pair(c, pair);
  }
  if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) return ReadEnd::kFailed;
  gatherer.End();
  return ReadEnd::kComplete;
}

// The command as one line of the protocol, the way libmpdclient writes it: each argument in
// double quotes with '"' and '\\' escaped, or all of them bare when all are numbers.
std::string CommandLine(const Command& command) {
  std::string line = command.name;
  const bool bare =
      !command.args.empty() && std::all_of(command.args.begin(), command.args.end(), IsInteger);
  for (const std::string& arg : command.args) {
    line += ' ';
    if (bare) {
      line += arg;
      continue;
    }
    line += '"';
    for (const char ch : arg) {
      if (ch == '"' || ch == '\\') line += '\\';
      line += ch;
    }
    line += '"';
  }
  line += '\n';
  return line;
}

// What a refusal with this ACK code means to a caller. Mopidy refuses a command it has
// switched off (by default "listallinfo") with 0, a code the protocol leaves unused.
core::Error::Kind AckKind(int code) {
  return code == MPD_SERVER_ERROR_UNKNOWN_CMD || code == 0 ? core::Error::Kind::kUnknownCommand
                                                           : core::Error::Kind::kOther;
}

// The code of an "ACK [code@index] ..." line; -1 when it has none.
int AckCode(std::string_view line) {
  constexpr std::string_view kStart = "ACK [";
  if (!line.starts_with(kStart)) return -1;
  line.remove_prefix(kStart.size());
  int code = -1;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), code);
  return ec == std::errc() && end != line.data() + line.size() && *end == '@' ? code : -1;
}

// The text of an "ACK [code@index] {command} text" line, as libmpdclient gives it.
std::string AckText(std::string_view line) {
  if (const std::size_t brace = line.find("} "); brace != std::string_view::npos)
    return std::string(line.substr(brace + 2));
  if (const std::size_t bracket = line.find("] "); bracket != std::string_view::npos)
    return std::string(line.substr(bracket + 2));
  return std::string(line);
}

// ReadEntries into a whole reply; on a failure the reply ends with the entry that was being
// read.
ReadEnd ReadReply(mpd_connection* c, Reply& reply, std::size_t& budget) {
  Attributes entry;
  const ReadEnd end = ReadEntries(
      c, entry, [&reply](Attributes& e) { reply.push_back(std::move(e)); }, budget);
  if (end != ReadEnd::kComplete && !entry.Empty()) reply.push_back(std::move(entry));
  return end;
}

// Reads the "OK" that ends a command list after its last "list_OK". Not
// mpd_response_finish: on a server that sends pairs and then garbage there, it trips over an
// assertion of libmpdclient's and aborts the program. Anything but the "OK" leaves the
// socket out of step with the server, which the caller then drops.
bool FinishList(mpd_connection* c) {
  if (!mpd_response_next(c)) return false;
  bool extra = false;
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    extra = true;
    mpd_return_pair(c, pair);
  }
  return !extra && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS;
}

std::string Millis(std::chrono::milliseconds limit) {
  return std::to_string(limit.count()) + " ms";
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

core::Result<std::unique_ptr<Connection>> Connection::Open(const Address& address,
                                                           std::chrono::milliseconds timeout) {
  auto conn = Connect(address, TimeoutMs(timeout));
  if (!conn) return std::unexpected(conn.error());
  return std::unique_ptr<Connection>(new Connection(address, timeout, std::move(*conn)));
}

std::unique_ptr<Connection> Connection::Adopt(ConnectionPtr conn, Address address) {
  return std::unique_ptr<Connection>(
      new Connection(std::move(address), kDefaultTimeout, std::move(conn)));
}

Connection::Connection(Address address, std::chrono::milliseconds timeout, ConnectionPtr conn)
    : address_(std::move(address)), timeout_(timeout) {
  Replace(std::move(conn));
}

core::Result<std::vector<std::string>> Connection::Idle() {
  std::lock_guard lock(mutex_);
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  if (!mpd_send_command(c, "idle", static_cast<const char*>(nullptr)))
    return std::unexpected(TakeError());
  std::vector<std::string> changed;
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    if (std::string_view(pair->name) == "changed") changed.emplace_back(pair->value);
    mpd_return_pair(c, pair);
  }
  if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) return std::unexpected(TakeError());
  return changed;
}

void Connection::Interrupt() {
  std::lock_guard lock(liveMutex_);
  if (liveFd_ >= 0) ::shutdown(liveFd_, SHUT_RDWR);
}

Connection::~Connection() {
  Close();
}

core::Result<Reply> Connection::Run(std::string_view name,
                                    std::initializer_list<std::string_view> args) {
  Command command{std::string(name), {}};
  command.args.reserve(args.size());
  for (std::string_view arg : args) command.args.emplace_back(arg);
  return Run(command);
}

core::Result<Reply> Connection::Run(const Command& command) {
  auto fetched = Fetch(command);
  if (!fetched) return std::unexpected(fetched.error());
  return std::move(fetched->reply);
}

core::Result<CutReply> Connection::Fetch(const Command& command,
                                         std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  CutReply out;
  const EntrySink collect = [&out](Attributes& entry) { out.reply.push_back(std::move(entry)); };
  std::lock_guard lock(mutex_);
  auto exchanged = Exchange(command, deadline.value_or(limits_.deadline), collect);
  if (!exchanged) return std::unexpected(exchanged.error());
  out.cut = exchanged->cut;
  return out;
}

core::Result<Streamed> Connection::Stream(const Command& command, const EntrySink& sink,
                                          std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::lock_guard lock(mutex_);
  return ExchangeLong(command, deadline.value_or(limits_.deadline), sink, false);
}

core::Result<Streamed> Connection::Browse(const Command& command, const EntrySink& sink,
                                          std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::lock_guard lock(mutex_);
  return ExchangeLong(command, deadline.value_or(limits_.deadline), sink, true);
}

void Connection::SetLimits(const Limits& limits) {
  std::lock_guard lock(mutex_);
  limits_ = limits;
}

void Connection::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  timeout_ = timeout;
  if (conn_) mpd_connection_set_timeout(conn_.get(), TimeoutMs(timeout));
}

void Connection::LimitTags(std::vector<std::string> tags) {
  std::lock_guard lock(mutex_);
  tags_ = std::move(tags);
  SendTagLimits();
}

void Connection::Hurry(std::chrono::milliseconds limit) {
  watchdog_.Hurry(limit);
}

core::Result<Streamed> Connection::Exchange(const Command& command,
                                            std::chrono::milliseconds deadline,
                                            const EntrySink& sink) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  watchdog_.Arm(mpd_connection_get_fd(c), deadline);
  Streamed out;
  const auto counted = [&](Attributes& entry) {
    ++out.entries;
    sink(entry);
  };
  Attributes entry;
  std::size_t budget = limits_.maxReplyBytes;
  ReadEnd end = Send(c, command) ? ReadEntries(c, entry, counted, budget) : ReadEnd::kFailed;
  if (end == ReadEnd::kComplete && !mpd_response_finish(c)) end = ReadEnd::kFailed;
  const bool expired = watchdog_.Disarm();
  if (end == ReadEnd::kComplete && !expired) return out;
  if (end == ReadEnd::kFailed && !expired && LineTooLong()) {
    // The entry that held the line keeps what came before it. The rest of this reply cannot
    // be read; the next request needs a socket in step.
    if (!entry.Empty()) counted(entry);
    Drop("a reply line was too long");
    if (auto redialled = Redial(); !redialled) return std::unexpected(redialled.error());
    out.cut = true;
    return out;
  }
  return std::unexpected(ReadFailure(expired, end == ReadEnd::kTooLarge, deadline));
}

core::Result<Streamed> Connection::ExchangeLong(const Command& command,
                                                std::chrono::milliseconds deadline,
                                                const EntrySink& sink, bool withDirectories) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  const int fd = mpd_connection_get_fd(c);
  watchdog_.Arm(fd, deadline);
  LineReader reader(fd, std::chrono::milliseconds(TimeoutMs(timeout_)));
  // What libmpdclient read ahead comes first (between whole replies there is nothing).
  char early[4096];
  while (const std::size_t n = mpd_async_recv_raw(mpd_connection_get_async(c), early, sizeof early))
    reader.Push(early, n);

  Streamed out;
  const auto counted = [&out, &sink](Attributes& entry) {
    ++out.entries;
    sink(entry);
  };
  Attributes entry;
  EntryGatherer gatherer(entry, counted, withDirectories);
  std::size_t budget = limits_.maxReplyBytes;
  ReadEnd end = ReadEnd::kFailed;
  bool refused = false;  // an ACK: the connection stays in step
  bool garbled = false;  // a line that is no "key: value", or more after the end
  core::Error ack;
  LineReader::Status status = reader.Write(CommandLine(command));
  std::string_view line;
  while (status == LineReader::Status::kLine &&
         (status = reader.Next(line)) == LineReader::Status::kLine) {
    if (line == "OK") {
      gatherer.End();
      end = ReadEnd::kComplete;
      garbled = reader.Leftover();
      break;
    }
    if (line.starts_with("ACK ")) {
      refused = true;
      ack = {AckText(line), AckKind(AckCode(line))};
      break;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) {
      garbled = true;
      break;
    }
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    if (key.size() + value.size() > budget) {
      end = ReadEnd::kTooLarge;
      break;
    }
    budget -= key.size() + value.size();
    gatherer.Pair(key, value);
  }
  const bool expired = watchdog_.Disarm();
  if (end == ReadEnd::kComplete && !garbled && !expired) return out;
  if (expired || end == ReadEnd::kTooLarge)
    return std::unexpected(ReadFailure(expired, end == ReadEnd::kTooLarge, deadline));
  if (refused) return std::unexpected(ack);
  if (status == LineReader::Status::kTooLong) {
    // As through libmpdclient: the entry that held the line keeps what came before it, the
    // rest of the reply is lost, and the next request needs a socket in step.
    if (!entry.Empty()) counted(entry);
    Drop("a reply line was too long");
    if (auto redialled = Redial(); !redialled) return std::unexpected(redialled.error());
    out.cut = true;
    return out;
  }
  core::Error error;
  if (garbled) {
    error.message = "a reply from " + Quoted(address_.address) + " did not end as it should";
  } else if (status == LineReader::Status::kClosed) {
    error = {"server at " + Quoted(address_.address) + " closed the connection",
             core::Error::Kind::kPeerClosed};
  } else if (status == LineReader::Status::kTimeout) {
    error.message = "no reply from " + Quoted(address_.address) + " within " +
                    std::to_string(TimeoutMs(timeout_)) + " ms";
  } else {
    error.message = "connection to " + Quoted(address_.address) +
                    " failed: " + std::generic_category().message(reader.Errno());
  }
  Drop(error.message);
  return std::unexpected(error);
}

core::Error Connection::ReadFailure(bool expired, bool tooLarge,
                                    std::chrono::milliseconds deadline) {
  if (expired) {
    const std::string reason =
        "no complete reply from " + Quoted(address_.address) + " within " + Millis(deadline);
    Drop(reason);
    return {reason};
  }
  if (tooLarge) {
    const std::string reason = "a reply from " + Quoted(address_.address) + " is larger than " +
                               std::to_string(limits_.maxReplyBytes) + " bytes";
    Drop(reason);
    return {reason};
  }
  return TakeError();
}

bool Connection::LineTooLong() const {
  // libmpdclient's buffer holds 4 KiB; a longer line is "malformed" to it.
  return conn_ && mpd_connection_get_error(conn_.get()) == MPD_ERROR_MALFORMED &&
         std::string_view(mpd_connection_get_error_message(conn_.get())).find("too large") !=
             std::string_view::npos;
}

core::Result<void> Connection::Redial() {
  auto conn = Connect(address_, TimeoutMs(timeout_));
  if (!conn) {
    lost_ = conn.error().message;
    return std::unexpected(conn.error());
  }
  Replace(std::move(*conn));
  lost_.clear();
  SendTagLimits();
  return {};
}

void Connection::SendTagLimits() {
  if (tags_.empty() || !conn_) return;
  Command clear{"tagtypes", {"clear"}};
  Command enable{"tagtypes", {"enable"}};
  enable.args.insert(enable.args.end(), tags_.begin(), tags_.end());
  // A server without these commands refuses them and sends every tag: nothing lost.
  const EntrySink ignore = [](Attributes&) {};
  (void)Exchange(clear, limits_.deadline, ignore);
  if (conn_) (void)Exchange(enable, limits_.deadline, ignore);
}

core::Result<std::vector<Reply>> Connection::RunList(std::span<const Command> commands) {
  for (const Command& command : commands)
    if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::vector<Reply> replies;
  if (commands.empty()) return replies;
  std::vector<core::Result<Reply>> results(commands.size());
  std::vector<const Command*> sent;
  std::vector<core::Result<Reply>*> targets;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    sent.push_back(&commands[i]);
    targets.push_back(&results[i]);
  }
  std::lock_guard lock(mutex_);
  auto done = ExchangeList(sent, targets);
  if (!done) return std::unexpected(done.error());
  replies.reserve(commands.size());
  for (std::size_t i = 0; i < *done; ++i) {
    if (!results[i]) return std::unexpected(results[i].error());
    replies.push_back(std::move(*results[i]));
  }
  if (*done < commands.size()) return core::Fail("a reply line was too long");
  return replies;
}

core::Result<std::vector<core::Result<Reply>>> Connection::RunEach(
    std::span<const Command> commands) {
  std::vector<core::Result<Reply>> results(commands.size());
  // The commands that can go out, and where their results belong.
  std::vector<const Command*> pending;
  std::vector<core::Result<Reply>*> targets;
  pending.reserve(commands.size());
  targets.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (auto ok = CheckCommand(commands[i]); !ok) {
      results[i] = std::unexpected(ok.error());
      continue;
    }
    pending.push_back(&commands[i]);
    targets.push_back(&results[i]);
  }

  std::lock_guard lock(mutex_);
  for (std::size_t next = 0; next < pending.size();) {
    const std::size_t length = std::min(pending.size() - next, kMaxListLength);
    auto done = ExchangeList(std::span(pending).subspan(next, length),
                             std::span(targets).subspan(next, length));
    if (!done) return std::unexpected(done.error());
    next += *done;
  }
  return results;
}

core::Result<std::size_t> Connection::ExchangeList(std::span<const Command* const> commands,
                                                   std::span<core::Result<Reply>* const> results) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  const std::chrono::milliseconds deadline = limits_.deadline;
  watchdog_.Arm(mpd_connection_get_fd(c), deadline);
  bool sent = mpd_command_list_begin(c, true);
  for (std::size_t i = 0; sent && i < commands.size(); ++i) sent = Send(c, *commands[i]);
  if (!sent || !mpd_command_list_end(c)) {
    // The server may hold a half-sent list; nothing later on this socket can be trusted.
    const bool expired = watchdog_.Disarm();
    core::Error error = ReadFailure(expired, false, deadline);
    Drop(error.message);
    return std::unexpected(error);
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    Reply reply;
    std::size_t budget = limits_.maxReplyBytes;
    const ReadEnd end = ReadReply(c, reply, budget);
    // "list_OK" ends each reply; mpd_response_next steps over it to the next one.
    if (end == ReadEnd::kComplete && (i + 1 == commands.size() || mpd_response_next(c))) {
      *results[i] = std::move(reply);
      continue;
    }
    const bool expired = watchdog_.Disarm();
    if (end != ReadEnd::kTooLarge && !expired && mpd_connection_get_error(c) == MPD_ERROR_SERVER) {
      // The server names the refused command by its place in the list, and stopped there.
      const std::size_t refused =
          std::min<std::size_t>(mpd_connection_get_server_error_location(c), i);
      *results[refused] = std::unexpected(TakeError());
      return refused + 1;
    }
    if (end == ReadEnd::kFailed && !expired && LineTooLong()) {
      // This command's reply is cut; the ones after it go again on a new socket.
      *results[i] = std::move(reply);
      Drop("a reply line was too long");
      if (auto redialled = Redial(); !redialled) return std::unexpected(redialled.error());
      return i + 1;
    }
    return std::unexpected(ReadFailure(expired, end == ReadEnd::kTooLarge, deadline));
  }
  const bool finished = FinishList(c);
  const bool expired = watchdog_.Disarm();
  if (!finished || expired) return std::unexpected(ReadFailure(expired, false, deadline));
  return commands.size();
}

core::Result<void> Connection::Reconnect() {
  std::lock_guard lock(mutex_);
  SayGoodbye();
  return Redial();
}

void Connection::Close() {
  std::lock_guard lock(mutex_);
  if (conn_) {
    SayGoodbye();
    lost_ = "the connection was closed";
  }
}

void Connection::SayGoodbye() {
  if (!conn_) return;
  // Best effort: the server may be gone already, or the socket shut down by Interrupt, and
  // there is nothing to do about it. Written straight to the socket, never waiting (a server
  // that reads nothing more must not hold the way out) and never raising SIGPIPE in whatever
  // program, on whatever thread, lets go of the connection.
  constexpr std::string_view kClose = "close\n";
  (void)::send(mpd_connection_get_fd(conn_.get()), kClose.data(), kClose.size(),
               MSG_NOSIGNAL | MSG_DONTWAIT);
  Replace(nullptr);
}

core::Error Connection::TakeError() {
  mpd_connection* c = conn_.get();
  enum mpd_error code = mpd_connection_get_error(c);
  if (code == MPD_ERROR_SUCCESS) {
    // The reply went on where it should have ended: the socket is out of step.
    const std::string reason =
        "a reply from " + Quoted(address_.address) + " did not end as it should";
    Drop(reason);
    return {reason};
  }
  std::string message = mpd_connection_get_error_message(c);
  // An ACK (and a refused argument) ends only the one request: the connection goes on.
  if (code == MPD_ERROR_SERVER || code == MPD_ERROR_ARGUMENT || code == MPD_ERROR_STATE) {
    const core::Error::Kind kind =
        code == MPD_ERROR_SERVER ? AckKind(static_cast<int>(mpd_connection_get_server_error(c)))
                                 : core::Error::Kind::kOther;
    if (mpd_connection_clear_error(c)) return {message, kind};
  }
  core::Error::Kind kind = core::Error::Kind::kOther;
  switch (code) {
    case MPD_ERROR_TIMEOUT:
      message = "no reply from " + Quoted(address_.address) + " within " +
                std::to_string(TimeoutMs(timeout_)) + " ms";
      break;
    case MPD_ERROR_CLOSED:
      message = "server at " + Quoted(address_.address) + " closed the connection";
      kind = core::Error::Kind::kPeerClosed;
      break;
    default:
      message = "connection to " + Quoted(address_.address) + " failed: " + message;
      break;
  }
  Drop(message);
  return {message, kind};
}

void Connection::Drop(const std::string& reason) {
  // The socket is no longer in step with the server, so "close" is not sent.
  Replace(nullptr);
  lost_ = reason;
}

void Connection::Replace(ConnectionPtr next) {
  std::lock_guard lock(liveMutex_);
  liveFd_ = next ? mpd_connection_get_fd(next.get()) : -1;
  conn_ = std::move(next);  // frees, and so closes, the socket it replaces
}

std::unexpected<core::Error> Connection::NotConnected() const {
  return core::Fail("not connected to MPD at " + Quoted(address_.address) + " (" + lost_ + ")");
}

}  // namespace mpd
