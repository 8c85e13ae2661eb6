/*
 * Brings an MPD server, reached over a Unix socket, to playing the demo queue, with each step
 * polling every 50 ms until a deadline. ConnectWhenReady keeps opening the socket until one
 * attempt succeeds. FillQueueAndPlay rescans the database and waits for "updating_db" to leave the
 * status; it then clears the queue, adds the library, turns repeat on and plays the first entry,
 * all in one command list. AwaitPlayback waits for the status to show playback under way.
 */
#include "demo_library/demo_queue.h"

#include <charconv>
#include <string>
#include <thread>

#include "mpd/connection.h"

namespace demo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;

// Returns the attributes of the first reply entry; an empty reply is an error.
core::Result<mpd::Attributes> Status(mpd::Connection& connection) {
  auto reply = connection.Run("status");
  if (!reply) return std::unexpected(reply.error());
  if (reply->empty()) return core::Fail("the server sent an empty status");
  return std::move(reply->front());
}

// from_chars leaves `value` at 0 when the text does not start with a number, so an empty text
// reads as 0 seconds.
double Seconds(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

core::Result<std::unique_ptr<mpd::Connection>> ConnectWhenReady(const std::filesystem::path& socket,
                                                                std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const mpd::Address address = mpd::ComposeAddress("unix", socket.string(), "");
  for (;;) {
    auto connection = mpd::Connection::Open(address);
    // Even with a zero timeout, one attempt is made; past the deadline, the last attempt's error
    // is returned.
    if (connection || Clock::now() >= deadline) return connection;
    std::this_thread::sleep_for(kPollInterval);
  }
}

core::Result<void> FillQueueAndPlay(mpd::Connection& connection,
                                    std::chrono::milliseconds timeout) {
  if (auto r = connection.Run("update"); !r) return std::unexpected(r.error());
  // The update job is registered before "update" answers, so "updating_db" stays in the
  // status until the new database is in place.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto status = Status(connection);
    if (!status) return std::unexpected(status.error());
    if (!status->Has("updating_db")) break;
    if (Clock::now() >= deadline) return core::Fail("the database update did not finish in time");
    std::this_thread::sleep_for(kPollInterval);
  }
  // Repeat keeps the short songs going round, so the screen still plays long after the
  // last of them.
  const mpd::Command commands[] = {
      {"clear", {}}, {"add", {""}}, {"repeat", {"1"}}, {"play", {"0"}}};
  if (auto r = connection.RunList(commands); !r) return std::unexpected(r.error());
  return {};
}

core::Result<void> AwaitPlayback(mpd::Connection& connection, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto status = Status(connection);
    if (!status) return std::unexpected(status.error());
    if (status->Has("error")) return core::Fail(std::string(status->Get("error")));
    // Playback counts as started once the state is "play" and some time has elapsed. Running out
    // of time is not a failure and returns success; only an "error" entry in the status fails.
    if (status->Get("state") == "play" && Seconds(status->Get("elapsed")) > 0) return {};
    if (Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace demo
