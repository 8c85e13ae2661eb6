#include "views/file_view.h"

#include <cstdint>
#include <vector>

#include "globals/globals.h"
#include "ui/app.h"
#include "ui/library_load.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "utils/formatting.h"
#include "views/buff_search_view.h"
#include "views/folder_rows.h"
#include "widgets/util.h"

namespace views {

FileView FILE_VIEW;

namespace {

// The selected entry of the shown folder, or null when the selection names none.
client::FileNode* SelectedChild() {
  const int row = globals::Ui->ExpandedView->GetSelection().first;
  const auto children = globals::DirTree->Children();
  if (row < 0 || static_cast<std::size_t>(row) >= children.size()) return nullptr;
  return children[static_cast<std::size_t>(row)].get();
}

// The tags of every song among `children`, asked in one round trip: one "listallinfo" per
// song, each with a result of its own. Indexed like `children`; directories get nothing, and
// so does every song when the connection fails.
std::vector<core::Result<mpd::Reply>> SongTags(
    std::span<const std::unique_ptr<client::FileNode>> children) {
  std::vector<mpd::Command> requests;
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i]->IsDirectory()) continue;
    requests.push_back({"listallinfo", {children[i]->AbsolutePath()}});
    rows.push_back(i);
  }
  std::vector<core::Result<mpd::Reply>> tags(children.size(), core::Fail("a folder"));
  auto replies = globals::Conn->RunEach(requests);
  if (!replies) return tags;
  for (std::size_t k = 0; k < rows.size(); ++k) tags[rows[k]] = std::move((*replies)[k]);
  return tags;
}

}  // namespace

void FileView::Update(widgets::Table& table) {
  // While the server is down the rows shown stay as they were: nothing asks it.
  if (!ui::LINK().Up()) return;
  if (!ui::LIBRARY().Ready()) Hide();
  if (ShowsLoading(*this, table)) return;
  const int width = table.GetInnerRect().width;
  // With the server's changes reported as they happen, the songs' tags change only with the
  // library: the same folder shows the same rows until then.
  std::string key;
  if (ui::PLAYER().Live()) {
    key = std::to_string(reinterpret_cast<std::uintptr_t>(globals::DirTree)) + "/" +
          std::to_string(ui::PLAYER().LibraryGeneration());
    // Its rows stay only while the table still holds them.
    if (StillShows(*this, width, key) && dynamic_cast<FolderRows*>(&table.GetContent()) != nullptr)
      return;
  }

  const auto children = globals::DirTree->Children();
  std::vector<core::Result<mpd::Reply>> tags = SongTags(children);
  if (ui::ReportIfLost()) return;
  table.SetContent(
      std::make_unique<FolderRows>(globals::SongLibrary.get(), children, std::move(tags), width));
  Filled(*this, width, key);
}

void FileView::Hide() {
  if (globals::Ui == nullptr) return;
  widgets::Table& table = *globals::Ui->ExpandedView;
  if (dynamic_cast<FolderRows*>(&table.GetContent()) != nullptr)
    table.SetContent(std::make_unique<widgets::tableDefaultContent>());
}

void FileView::ShowChildrenContent() {
  SetCurrentView(FILE_VIEW);
  client::FileNode* child = SelectedChild();
  if (child == nullptr) return;
  if (!child->IsDirectory()) {
    if (!AddAndPlay(*child, "Could Not Play Song " + widgets::Escape(child->Path())))
      Send("Could not Add Song " + widgets::Escape(child->Path()));
    return;
  }
  widgets::Table& table = *globals::Ui->ExpandedView;
  globals::DirTree = child;
  Update(table);
  ShowFromTop(table);
}

void FileView::ShowParentContent() {
  if (globals::DirTree->Parent() == nullptr) return;
  globals::DirTree = globals::DirTree->Parent();
  widgets::Table& table = *globals::Ui->ExpandedView;
  Update(table);
  // The row number stays; the folder shows from its top as far as that row allows.
  table.ScrollToBeginning();
}

void FileView::AddToPlaylist() {
  const client::FileNode* child = SelectedChild();
  if (child == nullptr) return;
  if (!globals::Conn->Run("add", {child->AbsolutePath()}))
    Send("Could not add " + widgets::Escape(child->Path()) + " to the Playlist");
}

void FileView::FocusBuffSearchView() {
  SetCurrentView(BUFF_SEARCH_VIEW);
  globals::Ui->App->SetFocus(globals::Ui->SearchBar);
}

void FileView::Quit() {
  globals::Ui->App->Stop();
}

void NavigateToFiles() {
  SetCurrentView(FILE_VIEW);
  globals::Ui->Navbar->Select(1, 0);
  FILE_VIEW.Update(*globals::Ui->ExpandedView);
}

bool AddAndPlay(const client::FileNode& song, const std::string& failedToPlay) {
  auto added = globals::Conn->Run("addid", {song.AbsolutePath()});
  if (!added) return false;
  const std::string_view id = added->empty() ? std::string_view() : added->front().Get("Id");
  if (!globals::Conn->Run("playid", {id})) Send(failedToPlay);
  return true;
}

std::optional<mpd::Command> FileView::DescribeSelected() const {
  const client::FileNode* node = SelectedChild();
  if (node == nullptr || node->IsDirectory()) return std::nullopt;
  return mpd::Command{"lsinfo", {node->AbsolutePath()}};
}

}  // namespace views
