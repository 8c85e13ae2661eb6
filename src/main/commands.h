#pragma once

// The named commands every key runs: the command table, built once at start-up.
//
// The commands run on the event loop, one at a time, like the key handler that calls them.
// Those that talk to the server use the shared connection; those that tell the user
// something use the notification service; the rest ask the current view to act.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/notification.h"
#include "mpd/connection.h"
#include "ui/app.h"

namespace app {

// Command names to procedures, kept in the order they were entered. Never changed once
// start-up has built it.
class CommandTable {
 public:
  using Procedure = std::function<void()>;

  void Add(std::string name, Procedure procedure);
  // Runs the command of that name; false when there is none.
  bool Run(std::string_view name) const;
  // The names, in the order they were entered.
  std::vector<std::string> Names() const;
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, Procedure>> entries_;
};

// The commands, in the order the key table lists them (config::BUILT_IN_KEYS). Each captures only
// what it acts on; `connection`, `notify` and `screen` must outlive the table. The volume and
// mode commands go on from what the server has at the press (StatusNow).
CommandTable MakeFuncMap(mpd::Connection& connection, client::NotificationSink& notify,
                         ui::Application& screen);

// The table the main table's key handler runs commands from; filled by start-up.
extern CommandTable FuncMap;

}  // namespace app
