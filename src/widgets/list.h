#pragma once

// A list of entries, one of them highlighted, scrolled so that the highlighted one shows.
// Here it serves as the input field's autocomplete drop-down: the field fills it, places it
// and draws it, and handles its keys itself.
//
// Threads: the event loop only (and start-up before the loop runs); no lock of its own. The
// input field guards the drop-down it owns with its own lock.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "term/color.h"
#include "term/event.h"
#include "term/screen.h"
#include "widgets/box.h"

namespace widgets {

// Told of an entry: its index, main text, secondary text and shortcut.
using ListItemFunc = std::function<void(int, const std::string&, const std::string&, char32_t)>;

struct listItem {
  std::string MainText;
  std::string SecondaryText;
  char32_t Shortcut = 0;  // 0 for none
  std::function<void()> Selected;
};

class List : public Box {
 public:
  List();

  List& ShowSecondaryText(bool show);
  List& SetMainTextColor(term::Color color);
  List& SetSecondaryTextColor(term::Color color);
  List& SetSelectedTextColor(term::Color color);
  List& SetSelectedBackgroundColor(term::Color color);
  List& SetHighlightFullLine(bool highlight);
  List& SetSelectedFocusOnly(bool focusOnly);
  List& SetWrapAround(bool wrapAround);
  List& SetChangedFunc(ListItemFunc handler);
  List& SetSelectedFunc(ListItemFunc handler);
  List& SetDoneFunc(std::function<void()> handler);

  // No entries; the highlight goes back to the first (the scroll offset stays).
  List& Clear();
  List& AddItem(std::string mainText, std::string secondaryText, char32_t shortcut,
                std::function<void()> selected);
  // A negative index counts from the end, -1 meaning after the last entry. The highlight
  // keeps pointing at the same entry.
  List& InsertItem(int index, std::string mainText, std::string secondaryText, char32_t shortcut,
                   std::function<void()> selected);
  // A negative index counts from the end; the index is held within the entries.
  List& SetCurrentItem(int index);
  int GetCurrentItem() const { return currentItem_; }
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // Main and secondary text; empty for an index outside the list.
  std::pair<std::string, std::string> GetItemText(int index) const;
  // First entry shown, as of the last draw.
  int GetOffset() const { return itemOffset_; }

  void Draw(term::Screen& screen) override;
  InputHandlerFunc InputHandler() override;

 private:
  void TellChanged(int index) const;

  std::vector<std::shared_ptr<listItem>> items_;
  int currentItem_ = 0;
  bool showSecondaryText_ = true;
  term::Color mainTextColor_;
  term::Color secondaryTextColor_;
  term::Color shortcutColor_;
  term::Color selectedTextColor_;
  term::Color selectedBackgroundColor_;
  bool selectedFocusOnly_ = false;
  bool highlightFullLine_ = false;
  bool wrapAround_ = true;
  int itemOffset_ = 0;
  int horizontalOffset_ = 0;
  bool overflowing_ = false;  // some text was cut on the right at the last draw
  ListItemFunc changed_;
  ListItemFunc selected_;
  std::function<void()> done_;
};

std::shared_ptr<List> NewList();

}  // namespace widgets
