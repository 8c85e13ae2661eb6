// Notification boxes: one box drawn on a memory screen, and the service running against a
// real event loop (over a memory screen and a clock the test moves), where pages come with
// posted updates and go with the loop's timers.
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
#include "support/manual_clock.h"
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

// The service against a running loop: every message gets its page for a second of the clock.
class NotificationServiceTest : public ::testing::Test {
 protected:
  NotificationServiceTest() : pty_(80, 24) {
    screenRecord = ui::NewApplication([this]() -> core::Result<std::unique_ptr<term::Screen>> {
      auto made = std::make_unique<term::MemoryScreen>(80, 24);
      screen = made.get();
      return made;
    });
    screenRecord->App->SetClock(clock.Function());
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
  bool WaitOnLoop(const std::function<bool()>& check) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      bool holds = false;
      screenRecord->App->QueueUpdate([&] { holds = check(); });
      if (holds) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Runs `f` on the loop and returns once it has.
  void OnLoop(const std::function<void()>& f) { screenRecord->App->QueueUpdate(f); }

  // Moves the clock and lets the loop see it: the loop fires what has fallen due before it
  // runs an update queued afterwards.
  void Advance(std::chrono::milliseconds by) {
    clock.Advance(by);
    OnLoop([] {});
  }

  std::size_t PageCount() { return screenRecord->Pages->GetPages().size(); }
  bool Shows(const std::string& text) { return screen->RowText(2).find(text) != std::string::npos; }

  StdinOnPty pty_;
  testsupport::ManualClock clock;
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
  ASSERT_TRUE(WaitOnLoop([&] { return Shows("Track Added : Breeze"); }));
  Advance(999ms);
  OnLoop([&] {
    EXPECT_EQ(PageCount(), 2u);
    EXPECT_TRUE(Shows("Track Added : Breeze"));
  });
  // Gone from the screen too, by the draw that came with the removal.
  Advance(1ms);
  OnLoop([&] {
    EXPECT_EQ(PageCount(), 1u);
    EXPECT_FALSE(Shows("Track Added"));
  });
}

// Each box has its own second, counted from when it showed; the newest lies on top, and the
// reserved text never shows.
TEST_F(NotificationServiceTest, QuickMessagesStackAndTheReservedTextNeverShows) {
  Start();
  server->Send("one");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  Advance(500ms);
  server->Send("two");
  server->Send(std::string(notify::kEmptyNotification));
  server->Send("three");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 4; }));
  Advance(500ms);
  OnLoop([&] { EXPECT_EQ(PageCount(), 3u); });
  Advance(499ms);
  OnLoop([&] { EXPECT_EQ(PageCount(), 3u); });
  Advance(1ms);
  OnLoop([&] {
    EXPECT_EQ(
        stacks,
        (std::vector<std::vector<std::string>>{
            {"one"}, {"one", "two"}, {"one", "two", "three"}, {"two", "three"}, {"three"}, {}}));
  });
}

// Adding or taking off a page hands it the focus; the service leaves the keys where the user
// types: with the search bar while it has them, else with the main table.
TEST_F(NotificationServiceTest, TheKeysStayWhereTheUserTypes) {
  Start();
  const auto focusIs = [&](const std::shared_ptr<widgets::Primitive>& widget) {
    OnLoop([&] { EXPECT_EQ(screenRecord->App->GetFocus(), widget); });
  };
  server->Send("on the table");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  focusIs(screenRecord->ExpandedView);

  OnLoop([&] { screenRecord->App->SetFocus(screenRecord->SearchBar); });
  server->Send("while typing");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 3; }));
  focusIs(screenRecord->SearchBar);
  Advance(1s);
  OnLoop([&] { EXPECT_EQ(PageCount(), 1u); });
  focusIs(screenRecord->SearchBar);

  server->Send("typed on");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  OnLoop([&] { screenRecord->App->SetFocus(screenRecord->ExpandedView); });
  Advance(1s);
  OnLoop([&] { EXPECT_EQ(PageCount(), 1u); });
  focusIs(screenRecord->ExpandedView);
}

TEST_F(NotificationServiceTest, AMessageSentBeforeTheLoopShowsOnceItRuns) {
  server->Send("early");
  // The service takes one message at a time: once it has taken this one, "early" is posted.
  server->Send(std::string(notify::kEmptyNotification));
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return Shows("early"); }));
  Advance(1s);
  OnLoop([&] { EXPECT_FALSE(Shows("early")); });
}

// Once the loop has ended, what is still timed is dropped with it, later messages are let
// go at once, and the service shuts down.
TEST_F(NotificationServiceTest, EndingWithMessagesOnScreenDoesNotHang) {
  Start();
  server->Send("bye");
  ASSERT_TRUE(WaitOnLoop([&] { return PageCount() == 2; }));
  screenRecord->App->Stop();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  server->Send("too late");
  server.reset();
}

}  // namespace
