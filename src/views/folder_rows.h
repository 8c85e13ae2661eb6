#pragma once

// The main table's rows while it shows a folder of the library: a view over the folder's
// entries and the tags the server gave for its songs rather than a copy of them. The cells of
// a row are made when the table first asks for them (a draw asks only for the rows it shows),
// so that a folder of 23,000 artists costs the rows on screen, not the whole folder.
//
// The entries belong to the library in use: once another library has taken its place, the
// rows show nothing until the file view makes new ones (at its next update, before the
// table draws). Event loop only, like the table that owns it.

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "client/files.h"
#include "client/library.h"
#include "core/error.h"
#include "mpd/attributes.h"
#include "widgets/table_content.h"

namespace views {

class FolderRows final : public widgets::TableContent {
 public:
  using Entries = std::span<const std::unique_ptr<client::FileNode>>;

  // `entries` of a folder of `library`, `tags` as the server gave them for each entry (the
  // songs' "listallinfo"), cut to columns of a table `width` wide.
  FolderRows(const client::Library* library, Entries entries,
             std::vector<core::Result<mpd::Reply>> tags, int width);

  // The rows come from the library only: the table's own edits change nothing but drop the
  // cells made.
  void Clear() override { made_.clear(); }
  widgets::TableCellPtr GetCell(int row, int column) const override;
  // Three columns when any song shows its tags, one when every row shows only a name.
  int GetColumnCount() const override;
  int GetRowCount() const override { return static_cast<int>(entries_.size()); }
  void InsertColumn(int) override {}
  void InsertRow(int) override {}
  void RemoveColumn(int) override {}
  void RemoveRow(int) override {}
  void SetCell(int, int, widgets::TableCellPtr) override {}

 private:
  // Past this many rows made (a long scroll), the ones kept are dropped.
  static constexpr std::size_t kMostKept = 1'024;

  // The cells of row `row`, as the file view shows an entry.
  std::vector<widgets::TableCellPtr> Make(std::size_t row) const;
  // The song tags of row `row` when it shows them; null for a folder or a song without a
  // title.
  const mpd::Attributes* TagsOf(std::size_t row) const;

  const client::Library* library_;
  Entries entries_;
  std::vector<core::Result<mpd::Reply>> tags_;
  int width_;
  bool tagged_ = false;
  mutable std::unordered_map<std::size_t, std::vector<widgets::TableCellPtr>> made_;
};

}  // namespace views
