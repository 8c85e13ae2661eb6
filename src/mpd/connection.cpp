// The connection's socket and its life: opening, closing, losing it, interrupting a request
// waiting on it, and the errors that go with them. The requests are in request.cpp,
// command_list.cpp and binary.cpp.

#include "mpd/connection.h"

#include <mpd/client.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace mpd {

core::Result<std::unique_ptr<Connection>> Connection::Open(const Address& address,
                                                           std::chrono::milliseconds timeout,
                                                           const std::stop_token& stop) {
  auto conn = Connect(address, TimeoutMs(timeout), stop);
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

Connection::~Connection() {
  Close();
}

void Connection::Interrupt() {
  std::lock_guard lock(liveMutex_);
  if (liveFd_ >= 0) ::shutdown(liveFd_, SHUT_RDWR);
}

bool Connection::Connected() {
  std::lock_guard lock(mutex_);
  return conn_ != nullptr;
}

std::optional<core::Error> Connection::LossReason() {
  std::lock_guard lock(mutex_);
  if (conn_) return std::nullopt;
  return NotConnected().error();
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
  hurried_.request_stop();
}

core::Result<void> Connection::Reconnect(const std::stop_token& stop) {
  std::lock_guard lock(mutex_);
  SayGoodbye();
  return Redial(stop);
}

void Connection::Close() {
  std::lock_guard lock(mutex_);
  if (conn_) {
    SayGoodbye();
    lost_ = "the connection was closed";
  }
}

core::Result<void> Connection::Redial(const std::stop_token& stop) {
  // Either stop ends the connect: the caller's, or Hurry's.
  std::stop_source either;
  const auto forward = [&either] { either.request_stop(); };
  const std::stop_callback byCaller(stop, forward);
  const std::stop_callback byHurry(hurried_.get_token(), forward);
  auto conn = Connect(address_, TimeoutMs(timeout_), either.get_token());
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
  // On the socket just opened: a server that hangs up on these is lost, not reopened.
  const EntrySink ignore = [](Attributes&) {};
  (void)ExchangeOnce(clear, limits_.deadline, ignore);
  if (conn_) (void)ExchangeOnce(enable, limits_.deadline, ignore);
}

bool Connection::ClosedByServer() {
  // Between requests nothing is waiting on a socket in step with the server: a readable end
  // of stream (or a reset) means the server has closed it. Never waits.
  char byte = 0;
  const ssize_t n =
      ::recv(mpd_connection_get_fd(conn_.get()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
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

core::Error Connection::ReadFailure(bool expired, bool tooLarge,
                                    std::chrono::milliseconds deadline) {
  if (expired) {
    const std::string reason = "no complete reply from " + Quoted(address_.address) + " within " +
                               std::to_string(deadline.count()) + " ms";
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

core::Result<Streamed> Connection::CutShort(EntryGatherer& gatherer) {
  gatherer.End();
  Drop("a reply line was too long");
  if (auto redialled = Redial(); !redialled) return std::unexpected(redialled.error());
  return Streamed{gatherer.Handed(), true};
}

core::Error Connection::TakeError() {
  mpd_connection* c = conn_.get();
  const enum mpd_error code = mpd_connection_get_error(c);
  // An ACK (and a refused argument) ends only the one request: the connection goes on.
  if (code == MPD_ERROR_SERVER || code == MPD_ERROR_ARGUMENT || code == MPD_ERROR_STATE) {
    const core::Error::Kind kind =
        code == MPD_ERROR_SERVER ? AckKind(static_cast<int>(mpd_connection_get_server_error(c)))
                                 : core::Error::Kind::kOther;
    std::string message = mpd_connection_get_error_message(c);
    if (mpd_connection_clear_error(c)) return {std::move(message), kind};
  }
  switch (code) {
    case MPD_ERROR_SUCCESS:  // the reply went on where it should have ended
      return Lose(Loss::kGarbled);
    case MPD_ERROR_TIMEOUT:
      return Lose(Loss::kTimeout);
    case MPD_ERROR_CLOSED:
      return Lose(Loss::kClosed);
    default:
      return Lose(Loss::kFailed, mpd_connection_get_error_message(c));
  }
}

core::Error Connection::Lose(Loss loss, std::string_view cause) {
  core::Error error = LostConnection(loss, address_.address, TimeoutMs(timeout_), cause);
  Drop(error.message);
  return error;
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
  ahead_.reset();           // a reply asked for on the old socket never comes on the new one
  windowBytes_ = {};
}

std::unexpected<core::Error> Connection::NotConnected() const {
  return core::Fail("not connected to MPD at " + Quoted(address_.address) + " (" + lost_ + ")");
}

}  // namespace mpd
