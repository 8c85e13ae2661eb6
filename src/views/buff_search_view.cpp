#include "views/buff_search_view.h"

#include <algorithm>

#include "globals/globals.h"
#include "ui/app.h"
#include "utils/formatting.h"
#include "views/file_view.h"
#include "widgets/util.h"

namespace views {

BuffSearchView BUFF_SEARCH_VIEW;

namespace {

// The entry of the shown folder that match `k` names, or null.
client::FileNode* MatchedChild(std::size_t k) {
  if (k >= globals::Matches.size()) return nullptr;
  const std::size_t index = globals::Matches[k].Index;
  const auto children = globals::DirTree->Children();
  return index < children.size() ? children[index].get() : nullptr;
}

client::FileNode* SelectedMatch() {
  const int row = globals::Ui->ExpandedView->GetSelection().first;
  return row < 0 ? nullptr : MatchedChild(static_cast<std::size_t>(row));
}

}  // namespace

void BuffSearchView::Update(widgets::Table& table) {
  const ViewColors& colors = Colors();

  if (globals::Matches.empty()) {
    FILE_VIEW.Update(table);
    return;
  }
  // The whole folder's rows, shown while nothing matched, give way to cells of the table's own.
  FILE_VIEW.Hide();
  table.Clear();
  Filled(*this, table.GetInnerRect().width, {});
  const std::size_t shown = std::min(globals::Matches.size(), kMaxRows);
  for (std::size_t k = 0; k < shown; ++k) {
    const client::FileNode* node = MatchedChild(k);
    if (node == nullptr) continue;
    const std::vector<int> offsets = utils::Unique(globals::Matches[k].MatchedIndexes);
    const int row = static_cast<int>(k);
    // A folder is matched by its name, a song by its title.
    const bool folder = node->IsDirectory();
    const std::string text =
        utils::GetMatchedString(offsets, folder ? node->Path() : node->Title(),
                                folder ? "[blue:-:bi]" : "[yellow:-:bi]", widgets::Escape);
    table.SetCell(row, 0, GetCell(text, folder ? colors.yellow : colors.green, true));
  }
}

void BuffSearchView::ShowChildrenContent() {
  client::FileNode* node = SelectedMatch();
  SetCurrentView(FILE_VIEW);
  if (node != nullptr && node->IsDirectory()) {
    globals::DirTree = node;
    FILE_VIEW.Update(*globals::Ui->ExpandedView);
  } else if (node != nullptr && !AddAndPlay(*node, "Could not Play the Song")) {
    Send("Could Not add the Song " + widgets::Escape(node->AbsolutePath()) + " to the Playlist");
  }
}

void BuffSearchView::AddToPlaylist() {
  const client::FileNode* node = SelectedMatch();
  if (node == nullptr) return;
  const std::string name = widgets::Escape(node->Path());
  if (globals::Conn->Run("add", {node->AbsolutePath()}))
    Send("URI Added " + name + " to the Playlist");
  else
    Send("Could Not Add URI " + name + " to the Playlist");
}

void BuffSearchView::FocusBuffSearchView() {
  SetCurrentView(BUFF_SEARCH_VIEW);
  globals::Ui->App->SetFocus(globals::Ui->SearchBar);
}

void BuffSearchView::Quit() {
  SetCurrentView(FILE_VIEW);
}

void BuffSearchView::Hide() {
  // Runs once another view is current, so that emptying the bar (which tells its changed
  // handler) does not filter again.
  globals::Matches.clear();
  globals::Ui->SearchBar->SetText("");
  // The next view fills cells of the table's own, not the folder's rows shown meanwhile.
  FILE_VIEW.Hide();
}

void BuffSearchView::ShowParentContent() {
  Send("Not Allowed in this View");
}

std::optional<mpd::Command> BuffSearchView::DescribeSelected() const {
  const client::FileNode* node = SelectedMatch();
  if (node == nullptr || node->IsDirectory()) return std::nullopt;
  return mpd::Command{"lsinfo", {node->AbsolutePath()}};
}

}  // namespace views
