#pragma once

// The search bar's handlers and the main table's done handler: suggestions from the
// library's names while the user types a search, the search itself on Enter, the live
// filter of the shown folder, and the ways back to the table on Escape.
//
// Every handler runs on the event loop. They read and change the process-wide state the
// views share (the current view, the search result, the filter's matches).

#include <string>
#include <vector>

#include "client/notification.h"
#include "ui/app.h"

namespace app {

// The most suggestions shown under the search bar.
inline constexpr std::size_t kMaxSuggestions = 10;

// Installs the search bar's autocompletion (over `words`, which must outlive the screen):
// the best kMaxSuggestions matches for the text, each cut or padded to the search bar's
// width less its border and escaped, found a piece of the words at a time between keys (see
// SuggestionSearch); none in the live filter and none for an empty or blank text of up to
// two spaces. Then the done and changed handlers, and the main table's done handler.
// `notify` must outlive them.
void InstallSearchBarHandlers(ui::Application& screen, const std::vector<std::string_view>& words,
                              client::NotificationSink& notify);

}  // namespace app
