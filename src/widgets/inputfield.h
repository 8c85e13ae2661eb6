#pragma once

// A one-line text entry inside a box: an optional label, the text with a cursor that
// scrolls sideways when the text is wider than the field, an optional placeholder, and an
// autocomplete drop-down (a List) that the field fills from its hook, places below or above
// its text, draws itself and drives with its own keys.
//
// Threads: the event loop (and start-up before the loop runs). The drop-down is guarded by
// a lock that Autocomplete, the key handler and the draw take, and no hook or handler is ever
// called with it held: a handler may look at the field, draw it, or wait for a draw on
// another task. Only the autocomplete hook may not call Autocomplete, which calls it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "term/color.h"
#include "term/event.h"
#include "term/screen.h"
#include "term/style.h"
#include "widgets/box.h"
#include "widgets/list.h"

namespace widgets {

class InputField : public Box {
 public:
  InputField();

  // Sets the text with the cursor at its end and tells `changed`; the drop-down is not
  // recomputed.
  InputField& SetText(std::string text);
  const std::string& GetText() const { return text_; }
  InputField& SetLabel(std::string label);
  InputField& SetLabelWidth(int width);
  InputField& SetPlaceholder(std::string placeholder);
  // 0: all the room right of the label.
  InputField& SetFieldWidth(int width);
  InputField& SetLabelStyle(term::Style style);
  InputField& SetFieldStyle(term::Style style);
  InputField& SetPlaceholderStyle(term::Style style);
  InputField& SetFieldBackgroundColor(term::Color color);

  // Stores the hook and consults it for the current text at once.
  InputField& SetAutocompleteFunc(std::function<std::vector<std::string>(const std::string&)> fn);
  // An open drop-down keeps the colours it was made with.
  InputField& SetAutocompleteBackgroundColor(term::Color color);
  InputField& SetAutocompleteSelectBackgroundColor(term::Color color);
  InputField& SetAutocompleteMainTextColor(term::Color color);
  InputField& SetAutocompleteSelectedTextColor(term::Color color);

  // May refuse a typed character: (the text it would make, the character).
  InputField& SetAcceptanceFunc(std::function<bool(const std::string&, char32_t)> accept);
  InputField& SetChangedFunc(std::function<void(const std::string&)> handler);
  InputField& SetDoneFunc(std::function<void(term::Key)> handler);
  InputField& SetFinishedFunc(std::function<void(term::Key)> handler);
  // Told when a key closes the open drop-down (Enter taking its entry, Escape): suggestions
  // found later for the text are not to open it again.
  InputField& SetDropDownClosedFunc(std::function<void()> handler);

  // Refills the drop-down from the hook: opens it when the hook offers entries, closes it
  // when it offers none, and highlights the entry that extends the text the least.
  void Autocomplete();

  // The open drop-down, or null when it is closed.
  std::shared_ptr<List> GetAutocompleteList();
  int GetCursorPos() const { return cursorPos_; }
  // The first drawn byte of a scrolled text, as of the last draw.
  int GetOffset() const { return offset_; }
  // Where the field starts after the label, as of the last draw.
  int GetFieldX() const { return fieldX_; }

  void Draw(term::Screen& screen) override;
  InputHandlerFunc InputHandler() override;

 private:
  // What a key asks of the field; the key table in MoveFor maps keys to them.
  enum class Move {
    kNone,
    kInsert,
    kToStart,
    kToEnd,
    kLeft,
    kRight,
    kWordLeft,
    kWordRight,
    kClear,
    kDeleteToEnd,
    kDeleteWordBack,
    kDeleteBack,
    kDeleteForward,
    kEnter,
    kEscape,
    kTakeEntry,
    kNextEntry,
    kPreviousEntry,
  };

  // What of the text shows from the field's left edge, and the cursor's column in the field.
  struct TextLayout {
    std::string_view shown;
    int cursorColumn = 0;
  };

  // Drawing (inputfield_draw.cpp).
  // Paints the label; the field starts where it ends.
  int DrawLabel(term::Screen& screen, const Rect& inner) const;
  // Scrolls the text sideways so that the cursor shows within the field.
  TextLayout LayOutText(int fieldWidth);
  // Paints the field's background and its text or placeholder; returns the cursor's column.
  int DrawField(term::Screen& screen, int y, int fieldWidth);
  void DrawDropDown(term::Screen& screen, int fieldY);
  // Below the field, or above it when it does not fit below and there is more room above;
  // the caller holds the lock.
  Rect PlaceDropDown(int fieldY, int screenHeight);

  // Keys (inputfield_keys.cpp).
  static Move MoveFor(const term::KeyEvent& event);
  void HandleKey(const term::KeyEvent& event);
  // The cursor moves and edits of the text, which take no lock.
  void Edit(Move move, char32_t ch);
  // Enter, Escape, Tab, Up and Down: they work the drop-down while it is open and end the
  // entry while it is closed. `notedText` becomes a taken entry.
  void DropDownKey(Move move, term::Key key, std::string& notedText);
  // Moves the open drop-down's highlight by `step`, wrapping around, and returns its entry as
  // plain text; the caller holds the lock.
  std::string ChooseEntry(int step);
  void Finish(term::Key key);

  std::string text_;
  std::string label_;
  std::string placeholder_;
  term::Style labelStyle_;
  term::Style fieldStyle_;
  term::Style placeholderStyle_;
  int labelWidth_ = 0;
  int fieldWidth_ = 0;
  int cursorPos_ = 0;  // byte offset into text_, on a cluster boundary
  std::function<std::vector<std::string>(const std::string&)> autocomplete_;
  std::shared_ptr<List> autocompleteList_;  // guarded by autocompleteListMutex_
  std::mutex autocompleteListMutex_;
  term::Color autocompleteMainTextColor_;
  term::Color autocompleteSelectedTextColor_;
  term::Color autocompleteSelectedBackgroundColor_;
  term::Color autocompleteBackgroundColor_;
  std::function<bool(const std::string&, char32_t)> accept_;
  std::function<void(const std::string&)> changed_;
  std::function<void(term::Key)> done_;
  std::function<void(term::Key)> finished_;
  std::function<void()> dropDownClosed_;
  int fieldX_ = 0;
  int offset_ = 0;  // first drawn byte while the text is scrolled
  int width_ = 0;   // drop-down width, measured once at its first draw; under the lock
};

std::shared_ptr<InputField> NewInputField();

}  // namespace widgets
