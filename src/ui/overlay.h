#pragma once

// Boxes laid over the main table, in its place: the help and the song information. Each is a
// page of the screen's Pages holding a table of tagged-text rows that the user scrolls with
// the table's keys; while it is up it has the keys, and Escape (or the key that opened it)
// closes it and hands them back to the main table.
//
// Event-loop thread only, like every widget.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "term/event.h"
#include "ui/app.h"
#include "widgets/table.h"

namespace ui {

// A table that takes the main table's place at every draw, so that it follows a resize.
class Overlay : public widgets::Table {
 public:
  explicit Overlay(std::shared_ptr<widgets::Table> anchor) : anchor_(std::move(anchor)) {}

  void Draw(term::Screen& screen) override;

 private:
  std::shared_ptr<widgets::Table> anchor_;
};

// One row of a box: its cells, tagged text (outside text already escaped), left to right.
using OverlayRow = std::vector<std::string>;

// Whether a key closes a box besides Escape.
using ClosingKey = std::function<bool(const term::KeyEvent&)>;

// Lays the box `name` (replacing one of that name) with `title` and `rows` over the main table
// and gives it the keys.
void ShowOverlay(Application& screen, const std::string& name, std::string title,
                 const std::vector<OverlayRow>& rows, ClosingKey closes);

// Takes the box `name` away, if it is up, and gives the keys back to the main table.
void CloseOverlay(Application& screen, std::string_view name);

}  // namespace ui
