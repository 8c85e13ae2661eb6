#pragma once

// The help page: every key that works now (the built-in ones and those the configuration
// added) with what it does in words, grouped, in a box over the main table; the same words as
// the usage text. Event loop only.

#include <string_view>
#include <vector>

#include "term/event.h"
#include "ui/app.h"
#include "ui/overlay.h"

namespace app {

// The name of its page among the screen's pages.
inline constexpr std::string_view kHelpPage = "Help";

// The rows of the page for the key map as it is: a heading per group, then the keys and
// their words, with a blank row between groups. The mouse group only with the MOUSE setting.
std::vector<ui::OverlayRow> HelpRows();

// Whether `event` is a key bound to the command `command` now.
bool RunsCommand(const term::KeyEvent& event, std::string_view command);

// Shows the page; Escape or a key of "showHelp" closes it.
void ShowHelp(ui::Application& screen);

}  // namespace app
