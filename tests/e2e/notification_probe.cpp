// The real main screen with the real notification service on the real terminal, and no
// server behind it (the status bar then shows empty texts), so that the boxes can be watched
// from the other side of a pseudo-terminal, sent exactly when a test wants them.
//
//   notification_probe [-s TEXT]... [-k TEXT]...
//
// -s TEXT is sent before the event loop starts, as the renderer may during start-up. Each -k
// TEXT is kept for the keys: "n" sends all of them one after another from the event loop, as
// a command would. "s" gives the focus to the search bar. Ctrl-C quits; the program then
// exits 0.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notify/notification.h"
#include "ui/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> early;
  std::vector<std::string> keyed;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-s") == 0) early.emplace_back(argv[i + 1]);
    if (std::strcmp(argv[i], "-k") == 0) keyed.emplace_back(argv[i + 1]);
  }

  std::shared_ptr<ui::Application> screen = ui::NewApplication();
  notify::ConnectUI(screen);
  auto notifications = notify::NewNotificationServer();
  notifications->Start();

  screen->App->SetInputCapture([&](const term::KeyEvent& key) -> std::optional<term::KeyEvent> {
    if (key.key != term::Key::kRune) return key;
    if (key.ch == U'n') {
      for (const std::string& text : keyed) notifications->Send(text);
      return std::nullopt;
    }
    if (key.ch == U's') {
      screen->App->SetFocus(screen->SearchBar);
      return std::nullopt;
    }
    return key;
  });

  for (const std::string& text : early) notifications->Send(text);

  const auto ran = screen->App->Run();
  return ran ? 0 : 1;
}
