#pragma once

// The main table's rows while it shows the queue: a view over a client::Queue rather than a
// copy of it. The cells of a row are made when the table first asks for them (a draw asks only
// for the rows it shows) and kept until the queue, the width or the playing row changes, so a
// change to a few songs of a long queue costs the rows on screen, not the whole queue.
//
// Event loop only, like the table that owns it and the queue it reads.

#include <unordered_map>
#include <vector>

#include "client/queue.h"
#include "widgets/table_content.h"

namespace views {

class QueueRows final : public widgets::TableContent {
 public:
  // `queue` must outlive the rows.
  explicit QueueRows(const client::Queue& queue) : queue_(queue) {}

  // The table's inner width, which the columns are cut to.
  void SetWidth(int width);
  // The row shown bold as the playing song's (-1: none).
  void SetPlaying(int row);
  int Playing() const { return playing_; }
  // The queue changed: every row is made anew when next asked for.
  void QueueChanged() { made_.clear(); }

  // The rows come from the server only: the table's own edits change nothing but drop the
  // cells made.
  void Clear() override { made_.clear(); }
  widgets::TableCellPtr GetCell(int row, int column) const override;
  // Three columns when any song shows its tags, one when every row shows only a file.
  int GetColumnCount() const override;
  int GetRowCount() const override;
  void InsertColumn(int) override {}
  void InsertRow(int) override {}
  void RemoveColumn(int) override {}
  void RemoveRow(int) override {}
  void SetCell(int, int, widgets::TableCellPtr) override {}

 private:
  // Past this many rows made (a long scroll), the ones kept are dropped.
  static constexpr std::size_t kMostKept = 1'024;

  const client::Queue& queue_;
  int width_ = 0;
  int playing_ = -1;
  mutable std::unordered_map<int, std::vector<widgets::TableCellPtr>> made_;
};

}  // namespace views
