/*
 * Builds a folder's table cells only when the table first asks for a row, then caches them in
 * made_. TagsOf decides whether a song shows three tag columns or only its name. Every cell is
 * refused once globals::SongLibrary no longer holds the library given here.
 */
#include "views/folder_rows.h"

#include <utility>

#include "globals/globals.h"
#include "views/view.h"
#include "widgets/util.h"

namespace views {

FolderRows::FolderRows(const client::Library* library, Entries entries,
                       std::vector<core::Result<mpd::Reply>> tags, int width)
    : library_(library), entries_(entries), tags_(std::move(tags)), width_(width) {
  // Stops at the first song with a title, and that result fixes the column count for the whole
  // table.
  for (std::size_t row = 0; row < entries_.size() && !tagged_; ++row)
    tagged_ = TagsOf(row) != nullptr;
}

const mpd::Attributes* FolderRows::TagsOf(std::size_t row) const {
  // Rows past the end of tags_ show as plain names, just as folders do.
  if (entries_[row]->IsDirectory() || row >= tags_.size()) return nullptr;
  const core::Result<mpd::Reply>& tags = tags_[row];
  if (!tags || tags->empty() || tags->front().Get("Title").empty()) return nullptr;
  return &tags->front();
}

std::vector<widgets::TableCellPtr> FolderRows::Make(std::size_t row) const {
  const ViewColors& colors = Colors();
  const client::FileNode& entry = *entries_[row];
  if (entry.IsDirectory())
    return {views::GetCell(widgets::Escape(entry.Path()), colors.yellow, true)};
  const mpd::Attributes* song = TagsOf(row);
  if (song == nullptr) return {views::GetCell(widgets::Escape(entry.Path()), colors.blue, true)};
  // Title and artist are each given a third of the width, so 80 gives 26. The album is only
  // escaped.
  const int third = width_ / 3;
  return {views::GetCell(Column(song->Get("Title"), third), colors.green, false),
          views::GetCell(Column(song->Get("Artist"), third), colors.purple, false),
          views::GetCell(widgets::Escape(song->Get("Album")), colors.yellow, false)};
}

widgets::TableCellPtr FolderRows::GetCell(int row, int column) const {
  // Another library took this one's place: its entries may be gone.
  if (globals::SongLibrary.get() != library_) return nullptr;
  if (row < 0 || row >= GetRowCount() || column < 0) return nullptr;
  const auto at = static_cast<std::size_t>(row);
  auto made = made_.find(at);
  if (made == made_.end()) {
    // The whole cache is dropped at once, not a single row, and the rows are remade on demand.
    if (made_.size() >= kMostKept) made_.clear();
    made = made_.emplace(at, Make(at)).first;
  }
  const std::vector<widgets::TableCellPtr>& cells = made->second;
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                         : nullptr;
}

int FolderRows::GetColumnCount() const {
  if (entries_.empty()) return 0;
  return tagged_ ? 3 : 1;
}

}  // namespace views
