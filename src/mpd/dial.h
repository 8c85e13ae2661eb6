#pragma once

// Reaching the server: where it is, opening a socket to it, checking its greeting and
// logging in. Used by the connection when it opens and whenever it connects again.

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"

struct mpd_connection;

namespace mpd {

// Where the server is: the network type ("tcp", "unix", "tcp4", "tcp6") and the composed
// address ("host:port" for the TCP types, a socket path for "unix"); and the password sent
// on every connection to it before anything else, if any. Messages name the address only:
// the password never goes anywhere but to the server.
struct Address {
  std::string networkType;
  std::string address;
  std::string password{};
};

// Composes the address from the configuration's NETWORK_TYPE, NETWORK_ADDRESS and
// MPD_PORT: "tcp" joins address and port with ":", "unix" takes the address alone, and any
// other type joins address and port with nothing between them. An empty port with "tcp"
// leaves a trailing ":", which Open then refuses.
Address ComposeAddress(std::string_view networkType, std::string_view networkAddress,
                       std::string_view port);

struct ConnectionDeleter {
  void operator()(mpd_connection* c) const;
};
using ConnectionPtr = std::unique_ptr<mpd_connection, ConnectionDeleter>;

// Connects, checks the greeting ("OK MPD ...") and, when the address has a password, logs in
// with it before anything else is sent. Errors name the address and the cause (for a refused
// password, the server's text). `timeoutMs` as TimeoutMs gives it, for each wait on the way.
// A stop on `stop` gives up at once, whichever step is waiting.
core::Result<ConnectionPtr> Connect(const Address& address, unsigned timeoutMs,
                                    const std::stop_token& stop = {});

// The time limit as libmpdclient is given it. Debian's libmpdclient 2.20 reads the part
// below one second as microseconds (a limit of 200 ms fires after 0.2 ms, one of 1500 ms
// after one second), so the limit is rounded up to whole seconds; 0 would mean "the
// default or $MPD_TIMEOUT".
unsigned TimeoutMs(std::chrono::milliseconds timeout);

}  // namespace mpd
