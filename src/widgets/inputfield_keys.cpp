// The input field's keys: each key becomes a named move, an edit of the text or a move of the
// drop-down. No handler or hook is called with the drop-down's lock held.

#include "widgets/inputfield.h"

#include <optional>
#include <utility>

#include "core/utf8.h"
#include "widgets/clusters.h"
#include "widgets/util.h"

namespace widgets {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

// Bytes at the end of `text` that a word and the blanks after it take ("\S+\s*$"); 0 when
// the text holds no word there.
std::size_t TrailingWordLength(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) {
    --end;
  }
  std::size_t start = end;
  while (start > 0 && !IsSpace(text[start - 1])) {
    --start;
  }
  return start == end ? 0 : text.size() - start;
}

// Bytes at the start of `text` that blanks, a word and the blanks after it take
// ("^\s*\S+\s*"); 0 when no word follows.
std::size_t LeadingWordLength(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) {
    ++pos;
  }
  const std::size_t wordStart = pos;
  while (pos < text.size() && !IsSpace(text[pos])) {
    ++pos;
  }
  if (pos == wordStart) {
    return 0;
  }
  while (pos < text.size() && IsSpace(text[pos])) {
    ++pos;
  }
  return pos;
}

// Byte length of the cluster that ends at the end of `text`; 0 for empty text.
int LastClusterLength(std::string_view text) {
  int length = 0;
  iterateStringReverse(text,
                       [&](char32_t, std::span<const char32_t>, int, int textWidth, int, int) {
                         length = textWidth;
                         return true;
                       });
  return length;
}

// Byte length of the cluster that starts `text`; 0 for empty text.
int FirstClusterLength(std::string_view text) {
  int length = 0;
  iterateString(text, [&](char32_t, std::span<const char32_t>, int, int textWidth, int, int) {
    length = textWidth;
    return true;
  });
  return length;
}

}  // namespace

InputField::Move InputField::MoveFor(const term::KeyEvent& event) {
  struct Binding {
    term::Key key;
    char32_t rune;  // for term::Key::kRune only
    bool alt;       // only with Alt held; the other bindings take the key with or without it
    Move move;
  };
  using term::Key;
  // The Alt bindings come first, so that they win over the same key without Alt.
  static constexpr Binding kBindings[] = {
      {Key::kRune, U'a', true, Move::kToStart},
      {Key::kRune, U'e', true, Move::kToEnd},
      {Key::kRune, U'b', true, Move::kWordLeft},
      {Key::kRune, U'f', true, Move::kWordRight},
      {Key::kLeft, 0, true, Move::kWordLeft},
      {Key::kRight, 0, true, Move::kWordRight},
      {Key::kCtrlU, 0, false, Move::kClear},
      {Key::kCtrlK, 0, false, Move::kDeleteToEnd},
      {Key::kCtrlW, 0, false, Move::kDeleteWordBack},
      {Key::kBackspace, 0, false, Move::kDeleteBack},
      {Key::kBackspace2, 0, false, Move::kDeleteBack},
      {Key::kDelete, 0, false, Move::kDeleteForward},
      {Key::kCtrlD, 0, false, Move::kDeleteForward},
      {Key::kLeft, 0, false, Move::kLeft},
      {Key::kCtrlB, 0, false, Move::kLeft},
      {Key::kRight, 0, false, Move::kRight},
      {Key::kCtrlF, 0, false, Move::kRight},
      {Key::kHome, 0, false, Move::kToStart},
      {Key::kCtrlA, 0, false, Move::kToStart},
      {Key::kEnd, 0, false, Move::kToEnd},
      {Key::kCtrlE, 0, false, Move::kToEnd},
      {Key::kEnter, 0, false, Move::kEnter},
      {Key::kEscape, 0, false, Move::kEscape},
      {Key::kTab, 0, false, Move::kTakeEntry},
      {Key::kDown, 0, false, Move::kNextEntry},
      {Key::kCtrlN, 0, false, Move::kNextEntry},
      {Key::kUp, 0, false, Move::kPreviousEntry},
      {Key::kCtrlP, 0, false, Move::kPreviousEntry},
      {Key::kBacktab, 0, false, Move::kPreviousEntry},
  };
  const bool alt = term::Has(event.mods, term::ModMask::kAlt);
  for (const Binding& binding : kBindings) {
    if (binding.key == event.key && (event.key != Key::kRune || binding.rune == event.ch) &&
        (!binding.alt || alt)) {
      return binding.move;
    }
  }
  // Any other character is typed, Alt or not.
  return event.key == Key::kRune ? Move::kInsert : Move::kNone;
}

void InputField::HandleKey(const term::KeyEvent& event) {
  std::string notedText = text_;
  switch (const Move move = MoveFor(event)) {
    case Move::kEnter:
    case Move::kEscape:
    case Move::kTakeEntry:
    case Move::kNextEntry:
    case Move::kPreviousEntry:
      DropDownKey(move, event.key, notedText);
      break;
    default:
      Edit(move, event.ch);
      break;
  }
  if (text_ != notedText) {
    Autocomplete();
    if (changed_) {
      changed_(text_);
    }
  }
}

void InputField::Edit(Move move, char32_t ch) {
  const std::string_view before = std::string_view(text_).substr(0, cursorPos_);
  const std::string_view after = std::string_view(text_).substr(cursorPos_);
  // Takes `removed` bytes before the cursor out of the text.
  const auto eraseBefore = [&](int removed) {
    text_.erase(static_cast<std::size_t>(cursorPos_ - removed), static_cast<std::size_t>(removed));
    cursorPos_ -= removed;
  };
  switch (move) {
    case Move::kInsert: {
      std::string typed;
      core::AppendUtf8(typed, ch);
      std::string newText;
      newText.reserve(text_.size() + typed.size());
      newText.append(before).append(typed).append(after);
      if (!accept_ || accept_(newText, ch)) {
        text_ = std::move(newText);
        cursorPos_ += static_cast<int>(typed.size());
      }
      break;
    }
    case Move::kToStart:
      cursorPos_ = 0;
      break;
    case Move::kToEnd:
      cursorPos_ = static_cast<int>(text_.size());
      break;
    case Move::kLeft:
      cursorPos_ -= LastClusterLength(before);
      break;
    case Move::kRight:
      cursorPos_ += FirstClusterLength(after);
      break;
    case Move::kWordLeft:
      cursorPos_ -= static_cast<int>(TrailingWordLength(before));
      break;
    case Move::kWordRight:
      cursorPos_ += static_cast<int>(LeadingWordLength(after));
      break;
    case Move::kClear:
      text_.clear();
      cursorPos_ = 0;
      break;
    case Move::kDeleteToEnd:
      text_.resize(static_cast<std::size_t>(cursorPos_));
      break;
    case Move::kDeleteWordBack:
      eraseBefore(static_cast<int>(TrailingWordLength(before)));
      break;
    case Move::kDeleteBack:
      eraseBefore(LastClusterLength(before));
      if (offset_ >= cursorPos_) {
        offset_ = 0;
      }
      break;
    case Move::kDeleteForward:
      text_.erase(static_cast<std::size_t>(cursorPos_),
                  static_cast<std::size_t>(FirstClusterLength(after)));
      break;
    default:
      break;
  }
}

void InputField::DropDownKey(Move move, term::Key key, std::string& notedText) {
  bool open = false;
  bool closed = false;
  std::optional<std::string> entry;
  {
    const std::lock_guard lock(autocompleteListMutex_);
    open = autocompleteList_ != nullptr;
    if (open && move != Move::kEscape) {
      entry = ChooseEntry(move == Move::kNextEntry ? 1 : move == Move::kPreviousEntry ? -1 : 0);
    }
    if (open && (move == Move::kEnter || move == Move::kEscape)) {
      autocompleteList_.reset();
      closed = true;
    }
  }
  if (closed && dropDownClosed_) dropDownClosed_();
  // Outside the lock: the handlers may look at the drop-down or wait for a draw.
  if (!open) {
    Finish(key);
  } else if (entry) {
    // Noted as the text before the key, so that taking an entry does not consult the hook.
    notedText = *entry;
    SetText(std::move(*entry));
  }
}

std::string InputField::ChooseEntry(int step) {
  const int count = autocompleteList_->GetItemCount();
  int index = autocompleteList_->GetCurrentItem() + step;
  if (index >= count) {
    index = 0;
  } else if (index < 0) {
    index = count - 1;
  }
  autocompleteList_->SetCurrentItem(index);
  std::string entry = stripTags(autocompleteList_->GetItemText(index).first);
  while (!entry.empty() && entry.back() == ' ') {
    entry.pop_back();
  }
  return entry;
}

void InputField::Finish(term::Key key) {
  if (done_) {
    done_(key);
  }
  if (finished_) {
    finished_(key);
  }
}

InputHandlerFunc InputField::InputHandler() {
  return WrapInputHandler(
      [this](const term::KeyEvent& event, const FocusDelegate&) { HandleKey(event); });
}

}  // namespace widgets
