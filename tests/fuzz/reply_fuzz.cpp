// The readers of MPD replies on whatever a server may send: the input is all the server
// says after its greeting, and the client asks for a status, a listing, a streamed listing
// (read past libmpdclient) and a command list on it. Nothing may crash, hang or grow without bound; a garbled reply is an error.

#include <mpd/async.h>
#include <mpd/client.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mpd/connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The socket's buffer holds the whole answer, so nothing here waits.
  if (size > 100'000) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  const int sent = static_cast<int>(::send(fds[1], data, size, MSG_NOSIGNAL));
  ::shutdown(fds[1], SHUT_WR);
  mpd_async* async = mpd_async_new(fds[0]);
  if (async == nullptr || sent < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  mpd::ConnectionPtr raw(mpd_connection_new_async(async, "OK MPD 0.23.5"));
  auto conn = mpd::Connection::Adopt(std::move(raw), {"unix", "fuzz"});
  conn->SetLimits({.deadline = std::chrono::milliseconds(2000), .maxReplyBytes = 1 << 20});
  (void)conn->Run("status");
  (void)conn->Fetch({"listallinfo", {"/"}});
  std::size_t songs = 0;
  (void)conn->Stream({"listallinfo", {"/"}}, [&songs](mpd::Attributes&) { ++songs; });
  const mpd::Command list[] = {{"lsinfo", {"a"}}, {"status", {}}};
  (void)conn->RunEach(list);
  conn.reset();
  ::close(fds[1]);
  return 0;
}
