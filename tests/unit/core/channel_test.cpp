/*
 * Checks that a channel passes each value straight from sender to receiver, with no buffer in
 * between. Send returns only after Receive has taken the value. Every value from several
 * concurrent senders arrives exactly once. Close frees blocked senders with false and blocked
 * receivers with an empty result.
 */
#include "core/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace core {
namespace {

// A send returns only once its value has been taken: at no time has the sender finished
// more sends than the receiver has taken.
TEST(Channel, SendReturnsOnlyAfterTheValueWasTaken) {
  constexpr int kValues = 1000;
  Channel<int> channel;
  std::atomic<int> sent = 0;
  std::jthread sender([&] {
    for (int i = 0; i < kValues; ++i) {
      ASSERT_TRUE(channel.Send(i));
      sent.fetch_add(1);
    }
  });
  for (int i = 0; i < kValues; ++i) {
    // Before the i-th Receive, at most i sends can have returned: none before the first, one
    // before the second.
    EXPECT_LE(sent.load(), i);
    ASSERT_EQ(channel.Receive(), i);
  }
}

TEST(Channel, EverySenderIsServedOnce) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 200;
  Channel<int> channel;
  std::vector<std::jthread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) EXPECT_TRUE(channel.Send(s * kPerSender + i));
    });
  }
  std::vector<int> got;
  // There are exactly 800 receives, one per value sent. None of them can come back empty, because
  // the channel is never closed.
  for (int i = 0; i < kSenders * kPerSender; ++i) got.push_back(*channel.Receive());
  std::ranges::sort(got);
  for (int i = 0; i < kSenders * kPerSender; ++i) ASSERT_EQ(got[i], i);
}

TEST(Channel, CloseReleasesSendersAndReceivers) {
  Channel<int> toSend;
  auto send = std::async(std::launch::async, [&] { return toSend.Send(1); });
  Channel<int> toReceive;
  auto receive = std::async(std::launch::async, [&] { return toReceive.Receive(); });

  toSend.Close();
  toReceive.Close();
  EXPECT_FALSE(send.get());  // nobody took it
  EXPECT_FALSE(receive.get());
  // After Close, both sides fail at once instead of blocking.
  EXPECT_FALSE(toSend.Send(2));
  EXPECT_FALSE(toSend.Receive());
}

}  // namespace
}  // namespace core
