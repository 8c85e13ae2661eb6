/*
 * Builds the help overlay's rows from the key map's grouped descriptions and shows them as a page
 * that closes on a key bound to "showHelp". RunsCommand finds a key's command by CharacterCode, as
 * the key handler does.
 */
#include "main/help_page.h"

#include <string>

#include "config/config.h"
#include "config/key_map.h"
#include "config/key_words.h"
#include "main/key_handler.h"
#include "widgets/util.h"

namespace app {

std::vector<ui::OverlayRow> HelpRows() {
  std::vector<ui::OverlayRow> rows;
  for (const config::KeyHelpGroup& group :
       config::DescribeKeys(config::KEY_MAP, config::GetBool("MOUSE"))) {
    // A blank row goes between groups; none goes before the first, since rows is still empty then.
    if (!rows.empty()) rows.push_back({});
    rows.push_back({"[yellow::b]" + widgets::Escape(group.title)});
    // Key names may be brackets, which would read as colour tags.
    for (const config::KeyHelpLine& line : group.lines)
      rows.push_back({"[green]" + widgets::Escape(line.keys), widgets::Escape(line.words)});
  }
  return rows;
}

bool RunsCommand(const term::KeyEvent& event, std::string_view command) {
  // The lookup follows the key map as it is now, so a configured key for "showHelp" also closes
  // the page.
  const auto bound = config::KEY_MAP.find(CharacterCode(event));
  return bound != config::KEY_MAP.end() && bound->second == command;
}

void ShowHelp(ui::Application& screen) {
  ui::ShowOverlay(screen, std::string(kHelpPage), "Keys", HelpRows(),
                  [](const term::KeyEvent& event) { return RunsCommand(event, "showHelp"); });
}

}  // namespace app
