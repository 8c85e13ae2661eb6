#include "main/server_gate.h"

#include <algorithm>
#include <array>

#include "ui/server_link.h"

namespace app {
namespace {

// Named rather than the others, so that a command added later needs the server until it is
// known not to.
constexpr std::array<std::string_view, 5> kWithoutServer = {
    "navigateToMostPlayed", "navigateToSearch", "quit", "FocusSearch", "showHelp"};

}  // namespace

bool NeedsServer(std::string_view command) {
  return std::find(kWithoutServer.begin(), kWithoutServer.end(), command) == kWithoutServer.end();
}

bool RefusedWhileDown(client::NotificationSink& notify) {
  if (ui::LINK().Up()) return false;
  notify.Send("Not Connected to MPD");
  return true;
}

}  // namespace app
