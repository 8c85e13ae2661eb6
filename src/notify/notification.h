#pragma once

// Messages for the user while the screen runs: each text handed to Send shows for one second
// as a small black box near the top right corner, laid over the layout as a page of the
// screen's Pages. Several messages in a row each get their own box at the same place, the
// newest on top.
//
// NotificationServer owns the service's task, which waits on its unbuffered queue and posts
// each message's box to the event loop (Post never waits, so a sender is let go at once, even
// a key handler on the loop). The loop adds the page, leaves the keys where they were (with
// the search bar while the user types in it, else with the main table) and draws, and sets a
// one-second timer of its own that takes the page off again in the same way: the box shows
// at once and goes when its second is over on the application's clock. The posts keep the
// order the messages came in, so the newest box is always on top. The service starts no
// other thread, and its boxes live on the loop alone: a message posted before the loop runs
// shows once it runs, and what is still posted or timed when it ends is dropped.

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "client/notification.h"
#include "core/channel.h"
#include "term/screen.h"
#include "ui/app.h"
#include "widgets/box.h"

namespace notify {

// A message with exactly this text is never shown.
inline constexpr std::string_view kEmptyNotification = "EMPTY NOTIFICATION";

// The screen the boxes are laid on; set once by start-up before the service runs.
extern std::shared_ptr<ui::Application> UI;
void ConnectUI(std::shared_ptr<ui::Application> ui);

// The box of one message. Event-loop thread only, like every widget.
class Notification : public widgets::Box {
 public:
  Notification() = default;

  // Places itself three columns before the right edge of the terminal (whose width is asked
  // anew at every draw), rows 1 to 3, two black columns either side of the text, and draws.
  void Draw(term::Screen& screen) override;

  std::string Text;
};

class NotificationServer : public client::NotificationSink {
 public:
  NotificationServer() = default;
  // Closes the queue and waits for the service's task.
  ~NotificationServer() override;
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // Starts the service's task. Call once.
  void Start();
  // Hands `text` to the service; returns once the service's task has taken it (at once in
  // practice), or at once when the service has been shut down. Any thread.
  void Send(std::string text) override;

 private:
  // The service's task: posts `text`'s box, then each message's taken from `queue`, until the
  // queue is closed.
  static void NotificationRoutine(core::Channel<std::string>& queue, std::string text);

  core::Channel<std::string> c;
  std::jthread routine_;  // last: joined before the queue goes away
};

std::unique_ptr<NotificationServer> NewNotificationServer();

}  // namespace notify
