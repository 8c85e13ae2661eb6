#include "main/search_bar.h"

#include <chrono>

#include "client/content_slice.h"
#include "fuzzymatch/fuzzymatch.h"
#include "globals/globals.h"
#include "main/suggestion_search.h"
#include "utils/formatting.h"
#include "views/buff_search_view.h"
#include "views/file_view.h"
#include "views/prompt.h"
#include "views/search_view.h"
#include "views/view.h"
#include "widgets/util.h"

namespace app {
namespace {

bool Showing(std::string_view viewName) {
  return views::CurrentView != nullptr && views::CurrentView->GetViewName() == viewName;
}

// Empties the search bar (its changed handler sees the empty text) and gives the table the
// keys again.
void BackToTable(ui::Application& screen) {
  screen.SearchBar->SetText("");
  screen.App->SetFocus(screen.ExpandedView);
}

// Enter: the filter keeps its matches and hands the keys to the table; anything else runs
// a library search and shows its result.
void OnEnter(ui::Application& screen, client::NotificationSink& notify) {
  views::ShowFromTop(*screen.ExpandedView);
  if (Showing("BuffSearchView")) {
    screen.App->SetFocus(screen.ExpandedView);
    return;
  }
  views::SetCurrentView(views::SEARCH_VIEW);
  globals::SearchContentSlice.clear();
  auto result = client::GenerateContentSlice(screen.SearchBar->GetText());
  if (!result) {
    // The text stays, for the user to mend.
    notify.Send("Could Not Retrieve the Results");
    return;
  }
  globals::SearchContentSlice = std::move(*result);
  BackToTable(screen);
  screen.Navbar->Select(3, 0);
}

// Escape: the search result stays; the filter goes.
void OnEscape(ui::Application& screen) {
  if (Showing("BuffSearchView")) views::SetCurrentView(views::FILE_VIEW);
  BackToTable(screen);
}

// The suggestions for `text`, as far as `search` has found them.
std::vector<std::string> Suggestions(const ui::Application& screen, SuggestionSearch& search,
                                     const std::string& text) {
  if (Showing("BuffSearchView") || views::PromptOpen() || text.empty() || text == " " ||
      text == "  ") {
    search.Drop();
    return {};
  }
  const int width = screen.SearchBar->GetRect().width;
  std::vector<std::string> suggestions;
  for (const fuzzymatch::Match& match : search.For(text))
    suggestions.push_back(widgets::Escape(utils::GetFormattedString(match.Str, width - 2)));
  return suggestions;
}

}  // namespace

void InstallSearchBarHandlers(ui::Application& screen, const std::vector<std::string_view>& words,
                              client::NotificationSink& notify) {
  widgets::InputField& bar = *screen.SearchBar;
  // Found: the drop-down takes the suggestions, if the bar still has the keys and the text
  // they are for (an entry taken from the drop-down closes it for good).
  const auto found = [&screen](const std::string& text) {
    if (screen.App->GetFocus() != screen.SearchBar || screen.SearchBar->GetText() != text) return;
    screen.SearchBar->Autocomplete();
    screen.App->DrawNow();
  };
  auto search = SuggestionSearch::Make(
      words, kMaxSuggestions,
      [app = screen.App.get()](std::function<void()> f) {
        app->After(std::chrono::milliseconds(0), std::move(f));
      },
      found);
  bar.SetDropDownClosedFunc([search] { search->Drop(); });
  bar.SetAutocompleteFunc(
      [&screen, search](const std::string& text) { return Suggestions(screen, *search, text); });
  bar.SetDoneFunc([&screen, &notify](term::Key key) {
    // A question in the bar takes its answer; no search runs.
    if (views::PromptOpen())
      views::PromptDone(key);
    else if (key == term::Key::kEnter)
      OnEnter(screen, notify);
    else if (key == term::Key::kEscape)
      OnEscape(screen);
  });
  bar.SetChangedFunc([&screen](const std::string& text) {
    if (views::PromptOpen()) return views::PromptChanged(text);
    if (!Showing("BuffSearchView")) return;
    globals::Matches = fuzzymatch::FindFrom(text, client::FileNodes(globals::DirTree->Children()));
    // Each key ranks the folder anew: the best matches show, the best one selected.
    views::ShowFromTop(*screen.ExpandedView);
    views::BUFF_SEARCH_VIEW.Update(*screen.ExpandedView);
  });
  screen.ExpandedView->SetDoneFunc([&screen](term::Key key) {
    if (key == term::Key::kEscape && Showing("BuffSearchView"))
      views::SetCurrentView(views::FILE_VIEW);
  });
}

}  // namespace app
