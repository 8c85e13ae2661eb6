#include "main/library_swap.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "client/tree_place.h"
#include "fuzzymatch/fuzzymatch.h"
#include "globals/globals.h"
#include "ui/library_load.h"
#include "views/buff_search_view.h"
#include "views/file_view.h"
#include "views/view.h"

namespace app {
namespace {

bool Filtering() {
  return views::CurrentView == &views::BUFF_SEARCH_VIEW;
}

// Whether the table shows the live filter's matches rather than the whole folder (which a
// filter without matches shows).
bool ShowsMatches() {
  return Filtering() && !globals::Matches.empty();
}

// The shown folder's entry that the table's `row` names: the row itself for the whole
// folder, the match's entry for the live filter's matches.
std::optional<std::size_t> EntryAt(int row) {
  if (row < 0) return std::nullopt;
  if (!ShowsMatches()) return static_cast<std::size_t>(row);
  if (static_cast<std::size_t>(row) >= globals::Matches.size()) return std::nullopt;
  return globals::Matches[static_cast<std::size_t>(row)].Index;
}

// The table's row for the shown folder's entry `entry`: the entry's own for the whole folder;
// among the live filter's matches the row of its match, else `oldRow` kept among them.
int RowFor(std::size_t entry, int oldRow) {
  if (!ShowsMatches()) return static_cast<int>(entry);
  for (std::size_t k = 0; k < globals::Matches.size(); ++k)
    if (globals::Matches[k].Index == entry) return static_cast<int>(k);
  return std::clamp(oldRow, 0, std::max(static_cast<int>(globals::Matches.size()) - 1, 0));
}

// The table's scroll offset: `offset` as it was, unless `row` would leave the `visible` rows
// (none known before the first draw), so that new entries show where they came and the
// selection stays in view.
int OffsetShowing(int row, int offset, int visible) {
  if (row < offset) return row;
  if (visible > 0 && row >= offset + visible) return row - visible + 1;
  return offset;
}

}  // namespace

void InstallLibrary(client::IndexedLibrary& listed) {
  std::swap(globals::SongLibrary, listed.library);
  std::swap(client::ARTIST_TREE, listed.artists);
  std::swap(globals::ArtistTreeContent, listed.words);
}

void SwapLibrary(ui::Application& screen, client::IndexedLibrary& listed) {
  widgets::Table& table = *screen.ExpandedView;
  const bool browsing = Filtering() || views::CurrentView == &views::FILE_VIEW;
  const auto [row, column] = table.GetSelection();
  const auto [rowOffset, columnOffset] = table.GetOffset();
  const client::TreePlace place =
      client::PlaceOf(*globals::DirTree, browsing ? EntryAt(row) : std::nullopt);

  const bool first = !ui::LIBRARY().Ready();
  InstallLibrary(listed);
  ui::LIBRARY().SetReady();
  const client::FoundPlace found = client::FindPlace(globals::SongLibrary->Root(), place);
  globals::DirTree = found.folder;
  // The matches name entries of the old folder: the filter ranks the new one for its text.
  if (Filtering())
    globals::Matches = fuzzymatch::FindFrom(screen.SearchBar->GetText(),
                                            client::FileNodes(globals::DirTree->Children()));
  else
    globals::Matches.clear();
  if (!browsing) return;
  // The first library takes the loading line's place: the folder shows from its top, not
  // from the end a table of one line had come to follow.
  if (first) {
    views::ShowFromTop(table);
    return;
  }

  const int newRow = RowFor(found.row, row);
  table.Select(newRow, column);
  table.SetOffset(OffsetShowing(newRow, rowOffset, table.VisibleRows()), columnOffset);
}

void TakeNewLibrary(ui::Application& screen, client::IndexedLibrary& listed) {
  SwapLibrary(screen, listed);
  // The suggestions for the text being typed (or that there are none) came from the old
  // word list.
  if (!Filtering() && screen.App->GetFocus() == screen.SearchBar) screen.SearchBar->Autocomplete();
  screen.App->DrawNow();
}

}  // namespace app
