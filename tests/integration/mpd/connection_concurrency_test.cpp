// Several threads share one mpd::Connection, as the event loop and the cover-art task do:
// every command must come back with its own reply.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>

#include <csignal>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/unique_fd.h"
#include "mpd/connection.h"
#include "support/fake_mpd.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMpd;

TEST(ConnectionConcurrency, EachThreadGetsItsOwnReplies) {
  FakeMpd fake;
  // Echoes the quoted argument back, with a second pair so that a reply cut in two or
  // stitched from two commands is caught as well.
  fake.OnCommand("echo", [](const std::string& line) {
    std::string arg = line.substr(line.find('"') + 1);
    arg.pop_back();
    return FakeMpd::Ok("value: " + arg + "\nagain: " + arg + "\n");
  });
  auto conn = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake.Port())}, 10s);
  ASSERT_TRUE(conn.has_value()) << conn.error().message;
  mpd::Connection& shared = **conn;

  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  std::vector<std::vector<std::string>> mixUps(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        auto check = [&](const mpd::Reply& reply, const std::string& want) {
          if (reply.size() != 1 || reply[0].Get("value") != want || reply[0].Get("again") != want)
            mixUps[t].push_back(want);
        };
        for (int i = 0; i < kRounds; ++i) {
          const std::string tag = std::to_string(t) + "-" + std::to_string(i);
          if (i % 3 == 0) {
            // Command lists from some threads, single commands from others at the same time.
            const mpd::Command list[] = {{"echo", {tag + "a"}}, {"echo", {tag + "b"}}};
            auto replies = shared.RunList(list);
            if (!replies || replies->size() != 2) {
              mixUps[t].push_back(tag + " list");
              continue;
            }
            check((*replies)[0], tag + "a");
            check((*replies)[1], tag + "b");
          } else {
            auto reply = shared.Run("echo", {tag});
            if (!reply) {
              mixUps[t].push_back(tag + " " + reply.error().message);
              continue;
            }
            check(*reply, tag);
          }
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(mixUps[t].empty()) << "thread " << t;
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

}  // namespace

namespace {

// Interrupt comes from any thread (the idle watcher's destructor) while the thread that owns
// the connection may be closing its socket: a lost connection dropped, a reconnect saying
// goodbye. The shutdown must never reach a descriptor closed meanwhile, whose number the
// next socket opened anywhere in the program takes: here a bystander's, which must never be
// found shut down. (ThreadSanitizer checks the locking, but does not see shutdown itself.)
TEST(ConnectionConcurrency, InterruptNeverReachesAnotherSocket) {
  FakeMpd fake;
  auto conn = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake.Port())}, 10s);
  ASSERT_TRUE(conn.has_value()) << conn.error().message;
  mpd::Connection& shared = **conn;
  // A request written into a socket just shut down raises SIGPIPE, which this program does
  // not ignore: blocked here, as on the idle watcher's thread.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::atomic<bool> done{false};
  std::atomic<int> hit{0};
  std::jthread interrupter([&] {
    while (!done) shared.Interrupt();
  });
  std::jthread bystander([&] {
    while (!done) {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) continue;
      core::UniqueFd a(fds[0]);
      core::UniqueFd b(fds[1]);
      std::this_thread::yield();
      // Shut down, a socket reads as ended at once; a healthy one has nothing to read yet.
      char byte;
      if (::recv(a.Get(), &byte, 1, MSG_DONTWAIT) == 0 ||
          ::recv(b.Get(), &byte, 1, MSG_DONTWAIT) == 0)
        ++hit;
    }
  });
  // The fake server's own sockets are in this program too: a stray shutdown there fails the
  // reconnect.
  for (int i = 0; i < 300; ++i) {
    (void)shared.Run("ping");         // an interrupted request drops its socket
    auto again = shared.Reconnect();  // says goodbye and closes, then dials again
    if (!again) {
      ADD_FAILURE() << "round " << i << ": " << again.error().message;
      break;
    }
  }
  done = true;
  EXPECT_EQ(hit, 0);
}

}  // namespace
