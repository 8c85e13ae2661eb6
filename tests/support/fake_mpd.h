#pragma once

// A scripted MPD server inside the test process, for faults a real server cannot produce
// on demand: ACK errors, a wrong greeting, silence, slow replies, a connection dropped at a
// chosen command. It speaks just enough of the protocol to be a client's counterpart: one
// command per line, command lists, "close".
//
// Owns a listening socket (loopback TCP on an ephemeral port, or a Unix socket path), one
// thread that accepts connections and one thread per connection; the destructor stops and
// joins them all and closes every socket. Connections may come one after another or at the
// same time. Every public method is thread-safe; scripts may change while clients talk.
//
// Replies: a line whose command matches a script gets that script's response; any other
// line gets a bare "OK". Every command line received is recorded in arrival order, across
// all connections, including "close" and the lines of command lists.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/unique_fd.h"

namespace testsupport {

class FakeMpd {
 public:
  struct Options {
    // Empty: listen on the loopback address with an ephemeral port. Otherwise: the Unix
    // socket path to listen on (created by the fake, removed again in its destructor).
    std::string unixSocketPath{};
    // Listen on ::1 instead of 127.0.0.1.
    bool ipv6 = false;
    // The first line sent to every client, without its line feed. Empty: send nothing, a
    // server that accepts and then stays silent.
    std::string greeting = "OK MPD 0.23.5";
  };

  // What the fake answers to one command.
  struct Response {
    enum class Kind { kOk, kAck, kSilent, kDrop, kStream, kCut };
    Kind kind = Kind::kOk;
    // kOk: "key: value" lines, each ending in "\n"; the fake appends "OK" (or "list_OK"
    // inside a "command_list_ok_begin" list). kAck: the error text. kCut: the part of a
    // reply sent before hanging up.
    std::string body;
    int ackCode = 0;  // kAck: the numeric error code in "ACK [code@index]"
    // Waited before answering (also before an ACK or a drop); kStream: between two lines.
    std::chrono::milliseconds delay{0};
  };
  using Handler = std::function<Response(const std::string& line)>;

  // Shorthands for scripted responses.
  static Response Ok(std::string body = {}, std::chrono::milliseconds delay = {});
  // "ACK [code@index] {command} text", the way a server refuses a command.
  static Response Ack(int code, std::string text);
  // Never answers this command, nor any later one on that connection, which stays open:
  // a hung server.
  static Response Silent();
  // Closes the connection instead of answering.
  static Response Drop();
  // Sends `part` of a reply (without its end) and then closes the connection.
  static Response Cut(std::string part);
  // A reply that never ends: `line` (a "key: value" pair) again and again, every `every`
  // (0: as fast as the client reads), until the client hangs up. A server trickling, or
  // flooding.
  static Response Stream(std::string line, std::chrono::milliseconds every);

  explicit FakeMpd(Options options);
  FakeMpd() : FakeMpd(Options{}) {}
  ~FakeMpd();
  FakeMpd(const FakeMpd&) = delete;
  FakeMpd& operator=(const FakeMpd&) = delete;

  // The TCP port (0 for a Unix socket fake) and the Unix socket path (empty for TCP).
  std::uint16_t Port() const { return port_; }
  const std::string& SocketPath() const { return options_.unixSocketPath; }

  // Scripts the reply to commands matching `prefix`: a line matches when it starts with the
  // prefix and, unless the prefix itself contains a space, the command name ends there
  // ("status" matches "status" but not "stats"; "lsinfo \"a\"" matches that argument only).
  // The latest matching script wins.
  void OnCommand(std::string prefix, std::string body);
  void OnCommand(std::string prefix, Response response);
  // The handler sees the whole line, e.g. to echo an argument back.
  void OnCommand(std::string prefix, Handler handler);

  // Closes the connection, without answering, when the n-th command line (counted from 1
  // over all connections, list lines included) arrives. Fires once.
  void DropAtCommand(std::size_t n);

  // Closes every client connection now, as a server closes those of its clients that stayed
  // silent for its connection_timeout. Returns once the sockets are shut down.
  void HangUpAll();

  // Every command line received so far.
  std::vector<std::string> Received() const;
  // Waits until `line` has been received (true) or `timeout` has passed (false). For
  // lines a client sends while shutting down, which may arrive after the call returns.
  bool WaitForReceived(std::string_view line,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until every client connection has ended (true) or `timeout` has passed (false):
  // then each connection's last line is in Received().
  bool WaitForAllClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Connections accepted so far.
  std::size_t ConnectionCount() const;

 private:
  struct Script {
    std::string prefix;
    Handler handler;
  };
  void AcceptLoop();
  // Talks to one client until it hangs up, a script drops it, or the fake stops.
  void Serve(int fd);
  // Records one line; false when DropAtCommand says to hang up on it.
  bool Record(const std::string& line);
  Response Lookup(const std::string& line) const;
  // Sleeps for `delay` unless the fake is stopping; false when it is.
  bool Pause(std::chrono::milliseconds delay) const;

  Options options_;
  std::uint16_t port_ = 0;
  core::UniqueFd listener_;
  core::UniqueFd stopRead_;  // becomes readable when the destructor runs
  core::UniqueFd stopWrite_;

  mutable std::mutex mutex_;
  mutable std::condition_variable receivedCv_;
  std::vector<Script> scripts_;
  std::vector<std::string> received_;
  std::size_t dropAt_ = 0;
  std::size_t connections_ = 0;
  std::vector<int> open_;               // the sockets of the sessions still serving
  std::vector<std::jthread> sessions_;  // one per accepted connection

  std::jthread acceptor_;  // last: started after, and joined before, everything above
};

}  // namespace testsupport
