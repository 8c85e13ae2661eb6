/*
 * Holds one loopback connection to mpd. Connect opens it, reads the greeting and narrows the tag
 * types; Ask sends a line and leaves the reading to Read. Read counts bytes and "file: " lines as
 * they arrive and stops at the reply's last line, and after a hang-up it connects again before
 * returning nothing.
 */
#include "raw_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "support.h"
#include "support/socket_io.h"

namespace bench {

RawClient::RawClient(std::uint16_t port) : port_(port) {
  Connect();
}

void RawClient::Connect() {
  fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    Die("cannot connect to mpd");
  const int one = 1;
  ::setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!Read(true)) Die("mpd sent no greeting");
  if (!Ask("tagtypes clear") || !Ask("tagtypes enable Artist Album Title Track Disc"))
    Die("mpd refused the tag types");
}

std::optional<RawClient::Reply> RawClient::Ask(std::string_view line) {
  if (!testsupport::SendAll(fd_.Get(), std::string(line) + "\n")) Die("cannot send to mpd");
  return Read(false);
}

std::optional<RawClient::Reply> RawClient::Read(bool greeting) {
  Reply reply;
  std::string seen = "\n";  // the end of what came so far, shorter than one "\nfile: "
  for (;;) {
    const ssize_t n = ::recv(fd_.Get(), buffer_.data(), buffer_.size(), 0);
    if (n <= 0) {
      if (!greeting) Connect();
      return std::nullopt;
    }
    if (reply.bytes == 0) reply.firstByte = Clock::now();
    reply.bytes += static_cast<std::size_t>(n);
    seen.append(buffer_.data(), static_cast<std::size_t>(n));
    for (std::size_t at = 0; (at = seen.find("\nfile: ", at)) != std::string::npos; ++at)
      ++reply.songs;
    if (seen.back() == '\n') {
      // seen holds at least two bytes here. The last line is whatever follows the newline before
      // the final one, and a greeting returns at its first complete line.
      const std::size_t start = seen.rfind('\n', seen.size() - 2);
      const std::string_view last = start == std::string::npos
                                        ? std::string_view(seen)
                                        : std::string_view(seen).substr(start + 1);
      if (greeting || last == "OK\n") return reply;
      if (last.starts_with("ACK")) return std::nullopt;
    }
    // Only the last six bytes are kept, one fewer than "\nfile: ". A marker split between reads is
    // still found, and it is never counted twice. For example, a read ending in "\nfil" is kept,
    // and a next read of "e: a\n" completes it.
    seen.erase(0, seen.size() - std::min<std::size_t>(seen.size(), 6));
  }
}

}  // namespace bench
