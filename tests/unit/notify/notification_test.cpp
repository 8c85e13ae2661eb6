// Notification boxes: one box drawn on a memory screen, and the service running against a
// real event loop (over a memory screen), where pages come and go through queued updates.
//
// A box asks the terminal's width from standard input, as the program does: the tests put
// standard input on a pseudo-terminal of the screen's size.

#include "notify/notification.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/unique_fd.h"
#include "term/color.h"
#include "term/memory_screen.h"
#include "ui/app.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Standard input on a pseudo-terminal of `cols` × `rows` for the object's lifetime.
class StdinOnPty {
 public:
  StdinOnPty(int cols, int rows) : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    EXPECT_TRUE(master_.Valid());
    ::grantpt(master_.Get());
    ::unlockpt(master_.Get());
    core::UniqueFd slave(::open(::ptsname(master_.Get()), O_RDWR | O_NOCTTY));
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(slave.Get(), TIOCSWINSZ, &size);
    saved_ = core::UniqueFd(::dup(STDIN_FILENO));
    ::dup2(slave.Get(), STDIN_FILENO);
  }
  ~StdinOnPty() { ::dup2(saved_.Get(), STDIN_FILENO); }

 private:
  core::UniqueFd master_;
  core::UniqueFd saved_;
};

std::string Cells(term::MemoryScreen& screen, int x0, int x1, int y) {
  std::string text;
  for (int x = x0; x <= x1; ++x) {
    const char32_t c = screen.GetContent(x, y).main;
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

TEST(NotificationDraw, ABlackBoxNearTheTopRightCorner) {
  StdinOnPty pty(80, 24);
  term::MemoryScreen screen(80, 24);
  notify::Notification box;
  box.Text = "Track Added : Breeze";  // 20 characters
  box.Draw(screen);

  const term::Color black = term::GetColor("black");
  for (int y = 1; y <= 3; ++y) {
    for (int x = 53; x <= 76; ++x)
      EXPECT_EQ(screen.GetContent(x, y).style.Background(), black) << x << "," << y;
    EXPECT_NE(screen.GetContent(52, y).style.Background(), black);
    EXPECT_NE(screen.GetContent(77, y).style.Background(), black);
  }
  EXPECT_EQ(Cells(screen, 53, 76, 2), "  Track Added : Breeze  ");
  EXPECT_EQ(screen.GetContent(55, 2).style.Foreground(), term::GetColor("white"));
  EXPECT_EQ(Cells(screen, 53, 76, 1), std::string(24, ' '));
}

// A text of more bytes than cells is centred in its byte count; a box wider than the
// terminal loses what lies left of the screen.
TEST(NotificationDraw, WideTextsAndNarrowTerminals) {
  {
    StdinOnPty pty(40, 10);
    term::MemoryScreen screen(40, 10);
    notify::Notification box;
    box.Text = "Café";  // 5 bytes, 4 cells: column 40 - 5 - 5 = 30, one spare cell
    box.Draw(screen);
    EXPECT_EQ(box.GetRect(), (widgets::Rect{28, 1, 9, 3}));
    EXPECT_EQ(screen.GetContent(30, 2).main, U'C');
    EXPECT_EQ(screen.GetContent(33, 2).main, U'é');
  }
  {
    StdinOnPty pty(10, 5);
    term::MemoryScreen screen(10, 5);
    notify::Notification box;
    box.Text = "Could Not Play the Song";  // 23 bytes on 10 columns
    box.Draw(screen);
    EXPECT_EQ(box.GetRect().x, 10 - 23 - 7);
    EXPECT_EQ(screen.GetContent(0, 2).style.Background(), term::GetColor("black"));
    EXPECT_EQ(Cells(screen, 0, 9, 2), " Song     ");
    EXPECT_EQ(screen.GetContent(6, 2).style.Background(), term::GetColor("black"));
    EXPECT_NE(screen.GetContent(7, 2).style.Background(), term::GetColor("black"));
  }
}

// The service against a running loop: every message gets its page for about a second.
class NotificationServiceTest : public ::testing::Test {
 protected:
  NotificationServiceTest() : pty_(80, 24) {
    screenRecord = ui::NewApplication([this]() -> core::Result<std::unique_ptr<term::Screen>> {
      auto made = std::make_unique<term::MemoryScreen>(80, 24);
      screen = made.get();
      return made;
    });
    notify::ConnectUI(screenRecord);
    // Every change of the page stack, as the loop sees it: the notification texts, bottom
    // to top.
    screenRecord->Pages->SetChangedFunc([this] {
      std::vector<std::string> texts;
      for (const auto& page : screenRecord->Pages->GetPages()) {
        if (auto* box = dynamic_cast<notify::Notification*>(page.Item.get()))
          texts.push_back(box->Text);
      }
      stacks.push_back(std::move(texts));
    });
    server = notify::NewNotificationServer();
    server->Start();
  }
  ~NotificationServiceTest() override {
    if (run.valid()) {
      screenRecord->App->Stop();
      run.wait();
    }
    server.reset();
    notify::ConnectUI(nullptr);
  }

  void Start() {
    run = std::async(std::launch::async, [this] { return screenRecord->App->Run(); });
  }

  // Runs `check` on the loop until it holds; false after a generous deadline.
  bool WaitOnLoop(const std::function<bool()>& check, std::chrono::seconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      bool holds = false;
      screenRecord->App->QueueUpdate([&] { holds = check(); });
      if (holds) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::size_t PageCount() { return screenRecord->Pages->GetPages().size(); }

  StdinOnPty pty_;
  std::shared_ptr<ui::Application> screenRecord;
  term::MemoryScreen* screen = nullptr;  // the loop's, once it runs
  std::unique_ptr<notify::NotificationServer> server;
  std::vector<std::vector<std::string>> stacks;  // loop only
  std::future<core::Result<void>> run;
};

TEST_F(NotificationServiceTest, AMessageShowsAtOnceAndGoesAfterASecond) {
  Start();
  server->Send("Track Added : Breeze");
  // Shown by the draw that came with the page, without waiting for any other draw.
  ASSERT_TRUE(WaitOnLoop(
      [&] { return screen->RowText(2).find("Track Added : Breeze") != std::string::npos; }));
  const auto shownAt = Clock::now();
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 1; }));
  const auto gone = Clock::now() - shownAt;
  EXPECT_GT(gone, 500ms);
  EXPECT_LT(gone, 5s);
  // Gone from the screen too, by the draw that came with the removal.
  ASSERT_TRUE(
      WaitOnLoop([&] { return screen->RowText(2).find("Track Added") == std::string::npos; }));
}

TEST_F(NotificationServiceTest, QuickMessagesStackAndTheReservedTextNeverShows) {
  Start();
  server->Send("one");
  server->Send(std::string(notify::kEmptyNotification));
  server->Send("two");
  server->Send("three");
  ASSERT_TRUE(
      WaitOnLoop([&] { return !stacks.empty() && stacks.back().empty() && stacks.size() >= 6; }));
  WaitOnLoop([&] {
    bool all = true;
    for (const auto& stack : stacks)
      for (const auto& text : stack) all = all && text != notify::kEmptyNotification;
    EXPECT_TRUE(all);
    std::size_t most = 0;
    for (const auto& stack : stacks) most = std::max(most, stack.size());
    EXPECT_EQ(most, 3u);  // all three at once, in the order they came, the newest on top
    for (const auto& stack : stacks) {
      if (stack.size() == 3) {
        EXPECT_EQ(stack, (std::vector<std::string>{"one", "two", "three"}));
      }
    }
    return true;
  });
}

// Adding a page hands it the focus; the service gives it back to the main table, even when
// the search bar had it.
TEST_F(NotificationServiceTest, TheFocusGoesBackToTheMainTable) {
  Start();
  screenRecord->App->QueueUpdate([&] { screenRecord->App->SetFocus(screenRecord->SearchBar); });
  server->Send("hello");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  WaitOnLoop([&] {
    EXPECT_EQ(screenRecord->App->GetFocus(), screenRecord->ExpandedView);
    return true;
  });
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 1; }));
  WaitOnLoop([&] {
    EXPECT_EQ(screenRecord->App->GetFocus(), screenRecord->ExpandedView);
    return true;
  });
}

TEST_F(NotificationServiceTest, AMessageSentBeforeTheLoopShowsOnceItRuns) {
  server->Send("early");
  std::this_thread::sleep_for(20ms);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return screen->RowText(2).find("early") != std::string::npos; }));
}

// Once the loop has ended, display tasks still under way finish on their own, and the
// service shuts down without waiting for them.
TEST_F(NotificationServiceTest, EndingWithMessagesOnScreenDoesNotHang) {
  Start();
  server->Send("bye");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  screenRecord->App->Stop();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  server.reset();
}

}  // namespace
