#include "notify/notification.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "term/color.h"
#include "ui/overlay.h"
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

// On the loop: lays a box on the screen or takes one off (`change`), then draws. The page
// stack hands the focus to its top page whenever it changes: the keys go back to the search
// bar while the user types in it, so that no typed letter runs a command, to a box laid over
// the main table (the help, the song information) while it is up, and else to the main table.
void ChangeBoxes(ui::Application& screen, const std::function<void()>& change) {
  const std::shared_ptr<widgets::Primitive> before = screen.App->GetFocus();
  change();
  if (before == screen.SearchBar || dynamic_cast<const ui::Overlay*>(before.get()) != nullptr)
    screen.App->SetFocus(before);
  else
    screen.App->SetFocus(screen.ExpandedView);
  screen.App->DrawNow();
}

// On the loop: lays the box of one message over the screen and takes it off again once its
// time is over.
void Show(ui::Application& screen, std::shared_ptr<Notification> notification) {
  const std::string name = UniquePageName();
  ChangeBoxes(screen, [&] { screen.Pages->AddPage(name, std::move(notification), false, true); });
  screen.App->After(
      kShowFor, [&screen, name] { ChangeBoxes(screen, [&] { screen.Pages->RemovePage(name); }); });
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
  for (;;) {
    if (std::shared_ptr<ui::Application> screen = UI; screen && text != kEmptyNotification) {
      auto notification = std::make_shared<Notification>();
      notification->Text = std::move(text);
      // The record outlives every update and timer of its own loop.
      screen->App->Post([&record = *screen, notification = std::move(notification)] {
        Show(record, notification);
      });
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
