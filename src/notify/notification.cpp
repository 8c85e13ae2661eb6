#include "notify/notification.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "term/color.h"
#include "utils/geometry.h"
#include "widgets/util.h"

namespace notify {

std::shared_ptr<ui::Application> UI;

namespace {

using namespace std::chrono_literals;

// How long a message stays on screen.
constexpr auto kShowFor = 1s;

// The page name of one message: the time in nanoseconds, made strictly increasing so that two
// messages in the same tick cannot share (and replace) one page.
std::string UniquePageName() {
  static std::atomic<std::int64_t> last{0};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  std::int64_t previous = last.load();
  std::int64_t name = 0;
  do {
    name = now > previous ? now : previous + 1;
  } while (!last.compare_exchange_weak(previous, name));
  return std::to_string(name);
}

// Turns for adding pages, handed out in the order the messages arrived: each message has a
// task of its own, and without turns two quick ones could reach the loop the wrong way round
// and stack the older box over the newer. Shared by the service and its display tasks.
class AddTurns {
 public:
  // Waits until every earlier message's page has been added (or dropped with the loop).
  void Wait(std::uint64_t turn) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next_ == turn; });
  }
  void Done() {
    {
      std::lock_guard lock(mutex_);
      ++next_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ = 0;
};

// One message on screen for a second. Runs on a thread of its own.
void Display(std::shared_ptr<ui::Application> screen, std::shared_ptr<Notification> notification,
             std::shared_ptr<AddTurns> turns, std::uint64_t turn) {
  const std::string name = UniquePageName();

  // Adding the page hands it the focus; the table takes it back, even from the search bar.
  turns->Wait(turn);
  screen->App->QueueUpdateDraw([&] {
    screen->Pages->AddPage(name, notification, false, true);
    screen->App->SetFocus(screen->ExpandedView);
  });
  turns->Done();
  std::this_thread::sleep_for(kShowFor);
  screen->App->QueueUpdateDraw([&] {
    screen->Pages->RemovePage(name);
    screen->App->SetFocus(screen->ExpandedView);
  });
}

}  // namespace

void ConnectUI(std::shared_ptr<ui::Application> ui) {
  UI = std::move(ui);
}

void Notification::Draw(term::Screen& screen) {
  const int n = static_cast<int>(Text.size());
  const int width = utils::GetWidth().Col;
  const term::Color black = term::GetColor("black");
  SetBackgroundColor(black);
  SetRect(width - n - 7, 1, n + 4, 3);
  DrawForSubclass(screen, *this);
  widgets::Print(screen, Text, width - n - 5, 2, n, widgets::AlignCenter, term::GetColor("white"));
}

NotificationServer::~NotificationServer() {
  c.Close();
}

void NotificationServer::Start() {
  routine_ = std::jthread([this] { NotificationRoutine(c, std::string(kEmptyNotification)); });
}

void NotificationServer::Send(std::string text) {
  c.Send(std::move(text));
}

void NotificationServer::NotificationRoutine(core::Channel<std::string>& queue, std::string text) {
  auto turns = std::make_shared<AddTurns>();
  std::uint64_t turn = 0;
  for (;;) {
    if (text != kEmptyNotification && UI) {
      // Made here rather than on the display task, which is not waited for at exit.
      auto notification = std::make_shared<Notification>();
      notification->Text = std::move(text);
      std::thread(Display, UI, std::move(notification), turns, turn++).detach();
    }
    std::optional<std::string> next = queue.Receive();
    if (!next) return;  // shut down
    text = std::move(*next);
  }
}

std::unique_ptr<NotificationServer> NewNotificationServer() {
  return std::make_unique<NotificationServer>();
}

}  // namespace notify
