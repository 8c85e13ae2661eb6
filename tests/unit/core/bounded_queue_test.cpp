#include "core/bounded_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace core {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, KeepsOrderAndItsCapacity) {
  BoundedQueue<int> queue(2);
  EXPECT_FALSE(queue.TryPop());
  EXPECT_TRUE(queue.TryPush(1));
  EXPECT_TRUE(queue.Push(2));
  EXPECT_FALSE(queue.TryPush(3));
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Pop(), 1);
  EXPECT_TRUE(queue.TryPush(3));
  EXPECT_EQ(queue.TryPop(), 2);
  EXPECT_EQ(queue.PopFor(1ms), 3);
  EXPECT_FALSE(queue.PopFor(1ms));
}

// ForcePush never waits: a full queue takes the item all the same, in its turn; only a closed
// one refuses it. The wake-up is raised as by any push.
TEST(BoundedQueue, ForcePushGoesPastAFullQueueButNotAClosedOne) {
  Wakeup wakeup;
  BoundedQueue<int> queue(1, &wakeup);
  EXPECT_TRUE(queue.Push(1));
  EXPECT_TRUE(queue.ForcePush(2));
  EXPECT_FALSE(queue.TryPush(3));
  EXPECT_EQ(queue.Size(), 2u);
  wakeup.WaitFor(1h);  // raised: returns at once
  EXPECT_EQ(queue.Pop(), 1);
  EXPECT_EQ(queue.Pop(), 2);
  wakeup.WaitFor(0ms);  // nothing raised since: the time is up at once
  queue.Close();
  EXPECT_FALSE(queue.ForcePush(4));
}

// A fast producer against a slow consumer: the producer must wait rather than overfill,
// and nothing is lost or reordered.
TEST(BoundedQueue, ProducerWaitsWhileFull) {
  constexpr int kItems = 2000;
  BoundedQueue<int> queue(3);
  std::atomic<int> pushed = 0;
  std::jthread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      ASSERT_TRUE(queue.Push(i));
      pushed.fetch_add(1);
    }
  });
  for (int i = 0; i < kItems; ++i) {
    // Everything pushed so far is either taken (i items) or waiting in the queue.
    EXPECT_LE(pushed.load(), i + 3);
    ASSERT_EQ(queue.Pop(), i);
  }
}

TEST(BoundedQueue, ManyProducersAndConsumersDeliverEachItemOnce) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 500;
  BoundedQueue<int> queue(5);
  std::vector<std::future<std::vector<int>>> consumers;
  for (int c = 0; c < 3; ++c) {
    consumers.push_back(std::async(std::launch::async, [&] {
      std::vector<int> got;
      while (auto item = queue.Pop()) got.push_back(*item);
      return got;
    }));
  }
  {
    std::vector<std::jthread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kPerProducer; ++i) queue.Push(p * kPerProducer + i);
      });
    }
  }
  queue.Close();
  std::vector<int> all;
  for (auto& consumer : consumers) {
    const auto got = consumer.get();
    all.insert(all.end(), got.begin(), got.end());
  }
  std::ranges::sort(all);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
  for (int i = 0; i < kProducers * kPerProducer; ++i) ASSERT_EQ(all[i], i);
}

TEST(BoundedQueue, CloseWakesWaitersAndKeepsWhatIsQueued) {
  BoundedQueue<int> full(1);
  ASSERT_TRUE(full.Push(7));
  auto blockedPush = std::async(std::launch::async, [&] { return full.Push(8); });
  BoundedQueue<int> empty(1);
  auto blockedPop = std::async(std::launch::async, [&] { return empty.Pop(); });

  full.Close();
  empty.Close();
  EXPECT_FALSE(blockedPush.get());
  EXPECT_FALSE(blockedPop.get());
  EXPECT_FALSE(full.TryPush(9));
  EXPECT_EQ(full.Pop(), 7);  // drained after Close
  EXPECT_FALSE(full.Pop());
  EXPECT_TRUE(full.Closed());
}

// One consumer waiting on two queues: every push is seen, including one that lands between
// the consumer's last look and its wait.
TEST(BoundedQueue, WakeupLetsOneConsumerWaitOnTwoQueues) {
  constexpr int kEach = 300;
  Wakeup wakeup;
  BoundedQueue<int> a(2, &wakeup);
  BoundedQueue<int> b(2, &wakeup);
  std::jthread producerA([&] {
    for (int i = 0; i < kEach; ++i) a.Push(i);
  });
  std::jthread producerB([&] {
    for (int i = 0; i < kEach; ++i) b.Push(i);
  });
  int nextA = 0;
  int nextB = 0;
  while (nextA < kEach || nextB < kEach) {
    bool took = false;
    if (auto item = a.TryPop()) {
      ASSERT_EQ(*item, nextA++);
      took = true;
    }
    if (auto item = b.TryPop()) {
      ASSERT_EQ(*item, nextB++);
      took = true;
    }
    if (!took) wakeup.Wait();
  }
}

}  // namespace
}  // namespace core
