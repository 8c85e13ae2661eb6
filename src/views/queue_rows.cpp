/*
 * Builds the queue's table cells only when a row is first asked for, and keeps them per row in
 * made_. A change of width, playing row or cache size drops the kept rows that no longer hold.
 */
#include "views/queue_rows.h"

#include "views/song_row.h"

namespace views {

void QueueRows::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  made_.clear();
}

void QueueRows::SetPlaying(int row) {
  if (row == playing_) return;
  // Only the old and the new playing row change boldness, so only those two are made again.
  made_.erase(playing_);
  made_.erase(row);
  playing_ = row;
}

widgets::TableCellPtr QueueRows::GetCell(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0) return nullptr;
  auto made = made_.find(row);
  if (made == made_.end()) {
    // Clearing them all at once bounds memory during a long scroll; the rows on screen are just
    // made again.
    if (made_.size() >= kMostKept) made_.clear();
    made = made_
               .emplace(row, SongRowCells(queue_.At(static_cast<std::size_t>(row)).song, width_,
                                          row == playing_))
               .first;
  }
  const std::vector<widgets::TableCellPtr>& cells = made->second;
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                         : nullptr;
}

int QueueRows::GetColumnCount() const {
  if (queue_.Size() == 0) return 0;
  return queue_.TaggedCount() > 0 ? 3 : 1;
}

int QueueRows::GetRowCount() const {
  return static_cast<int>(queue_.Size());
}

}  // namespace views
