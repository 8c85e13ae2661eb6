#include "main/library_gate.h"

#include <algorithm>
#include <array>
#include <span>

#include "ui/library_load.h"
#include "views/file_view.h"
#include "views/search_view.h"
#include "views/view.h"

namespace app {
namespace {

// Needed in every view: the search bar searches the library and suggests from it.
constexpr std::array<std::string_view, 1> kEverywhere = {"FocusSearch"};

// Needed where the table shows the library's folders or a search's result.
constexpr std::array<std::string_view, 4> kInTheLibrary = {
    "showChildrenContent", "showParentContent", "addToPlaylist", "FocusBuffSearch"};

bool Among(std::span<const std::string_view> names, std::string_view command) {
  return std::find(names.begin(), names.end(), command) != names.end();
}

bool ShowingTheLibrary() {
  return views::CurrentView == &views::FILE_VIEW || views::CurrentView == &views::SEARCH_VIEW;
}

}  // namespace

bool NeedsLibrary(std::string_view command) {
  return Among(kEverywhere, command) || (ShowingTheLibrary() && Among(kInTheLibrary, command));
}

bool RefusedWhileLoading(client::NotificationSink& notify) {
  if (ui::LIBRARY().Ready()) return false;
  notify.Send(ui::LoadingLine());
  return true;
}

}  // namespace app
