/*
 * Paints the last search result into the main table and maps the selected row back to an entry of
 * globals::SearchContentSlice. The index matches the table row because Update writes one row per
 * entry, in order. Adding and describing both read that slice, so they rely on the table holding
 * what Update last painted.
 */
#include "views/search_view.h"

#include <type_traits>
#include <variant>

#include "client/additions.h"
#include "globals/globals.h"
#include "ui/app.h"
#include "widgets/util.h"

namespace views {

SearchView SEARCH_VIEW;

namespace {

// Adds the selected entry, if the selection names one.
void AddSelected(bool addAndPlay) {
  const int row = globals::Ui->ExpandedView->GetSelection().first;
  // No selection (-1), or one past the slice, adds nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= globals::SearchContentSlice.size()) return;
  client::AddToPlaylist(globals::SearchContentSlice[static_cast<std::size_t>(row)], addAndPlay);
}

}  // namespace

void SearchView::Update(widgets::Table& table) {
  // When ShowsLoading returns true, the table is left as it is.
  if (ShowsLoading(*this, table)) return;
  const ViewColors& colors = Colors();

  table.Clear();
  Filled(*this, table.GetInnerRect().width, {});
  // Title and artist are cut to a third of the width each; the album, last, is escaped but not
  // cut.
  const int third = table.GetInnerRect().width / 3;
  int row = 0;
  for (const client::ContentEntry& entry : globals::SearchContentSlice) {
    std::visit(
        [&](const auto& e) {
          using Entry = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<Entry, client::TrackEntry>) {
            table.SetCell(row, 0, GetCell(Column(e.Title, third), colors.green, false));
            table.SetCell(row, 1, GetCell(Column(e.Artist, third), colors.purple, false));
            table.SetCell(row, 2, GetCell(widgets::Escape(e.Album), colors.yellow, false));
          } else if constexpr (std::is_same_v<Entry, client::AlbumEntry>) {
            table.SetCell(row, 0, GetCell(Column(e.Album, third), colors.yellow, false));
            table.SetCell(row, 1, GetCell(Column(e.Artist, third), colors.purple, false));
          } else if (e.Text.starts_with(client::WHITE_AND_BOLD)) {
            // A group header: its own tag makes it white and bold; the selection skips it.
            auto header = GetCell(e.Text, colors.white, true);
            // A header cannot be selected, so the selection stays on entries that can be added.
            header->SetSelectable(false);
            table.SetCell(row, 0, std::move(header));
          } else {
            // Any other text entry is escaped, so tag-like text in it shows as written.
            table.SetCell(row, 0, GetCell(widgets::Escape(e.Text), colors.purple, false));
          }
        },
        entry);
    ++row;
  }
}

void SearchView::ShowChildrenContent() {
  AddSelected(true);
}

void SearchView::AddToPlaylist() {
  AddSelected(false);
}

void SearchView::ShowParentContent() {
  Send("Not Allowed in this View");
}

void SearchView::Quit() {
  globals::Ui->App->Stop();
}

void NavigateToSearch() {
  SetCurrentView(SEARCH_VIEW);
  // Row 3 of the navigation bar is the Search item.
  globals::Ui->Navbar->Select(3, 0);
  SEARCH_VIEW.Update(*globals::Ui->ExpandedView);
}

std::optional<mpd::Command> SearchView::DescribeSelected() const {
  const int row = globals::Ui->ExpandedView->GetSelection().first;
  if (row < 0 || static_cast<std::size_t>(row) >= globals::SearchContentSlice.size())
    return std::nullopt;
  const auto* track =
      std::get_if<client::TrackEntry>(&globals::SearchContentSlice[static_cast<std::size_t>(row)]);
  // Only a track is described; albums, artists and headers give nothing.
  if (track == nullptr) return std::nullopt;
  std::string uri =
      client::TitleUri(client::ARTIST_TREE, track->Artist, track->Album, track->Title);
  // An empty URI from TitleUri means no song path was built, so nothing is asked.
  if (uri.empty()) return std::nullopt;
  return mpd::Command{"lsinfo", {std::move(uri)}};
}

}  // namespace views
