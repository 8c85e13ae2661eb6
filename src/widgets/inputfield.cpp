#include "widgets/inputfield.h"

#include <algorithm>
#include <utility>

#include "core/utf8.h"
#include "widgets/clusters.h"
#include "widgets/styles.h"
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

std::shared_ptr<InputField> NewInputField() {
  return std::make_shared<InputField>();
}

InputField::InputField()
    : labelStyle_(term::Style().WithForeground(Styles.SecondaryTextColor)),
      fieldStyle_(term::Style()
                      .WithForeground(Styles.PrimaryTextColor)
                      .WithBackground(Styles.ContrastBackgroundColor)),
      placeholderStyle_(term::Style()
                            .WithForeground(Styles.ContrastSecondaryTextColor)
                            .WithBackground(Styles.ContrastBackgroundColor)),
      autocompleteMainTextColor_(Styles.PrimitiveBackgroundColor),
      autocompleteSelectedTextColor_(Styles.PrimitiveBackgroundColor),
      autocompleteSelectedBackgroundColor_(Styles.PrimaryTextColor),
      autocompleteBackgroundColor_(Styles.MoreContrastBackgroundColor) {}

InputField& InputField::SetText(std::string text) {
  text_ = std::move(text);
  cursorPos_ = static_cast<int>(text_.size());
  if (changed_) {
    changed_(text_);
  }
  return *this;
}

InputField& InputField::SetLabel(std::string label) {
  label_ = std::move(label);
  return *this;
}
InputField& InputField::SetLabelWidth(int width) {
  labelWidth_ = width;
  return *this;
}
InputField& InputField::SetPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  return *this;
}
InputField& InputField::SetFieldWidth(int width) {
  fieldWidth_ = width;
  return *this;
}
InputField& InputField::SetLabelStyle(term::Style style) {
  labelStyle_ = style;
  return *this;
}
InputField& InputField::SetFieldStyle(term::Style style) {
  fieldStyle_ = style;
  return *this;
}
InputField& InputField::SetPlaceholderStyle(term::Style style) {
  placeholderStyle_ = style;
  return *this;
}
InputField& InputField::SetFieldBackgroundColor(term::Color color) {
  fieldStyle_ = fieldStyle_.WithBackground(color);
  return *this;
}

InputField& InputField::SetAutocompleteFunc(
    std::function<std::vector<std::string>(const std::string&)> fn) {
  autocomplete_ = std::move(fn);
  Autocomplete();
  return *this;
}
InputField& InputField::SetAutocompleteBackgroundColor(term::Color color) {
  autocompleteBackgroundColor_ = color;
  return *this;
}
InputField& InputField::SetAutocompleteSelectBackgroundColor(term::Color color) {
  autocompleteSelectedBackgroundColor_ = color;
  return *this;
}
InputField& InputField::SetAutocompleteMainTextColor(term::Color color) {
  autocompleteMainTextColor_ = color;
  return *this;
}
InputField& InputField::SetAutocompleteSelectedTextColor(term::Color color) {
  autocompleteSelectedTextColor_ = color;
  return *this;
}
InputField& InputField::SetAcceptanceFunc(std::function<bool(const std::string&, char32_t)> fn) {
  accept_ = std::move(fn);
  return *this;
}
InputField& InputField::SetChangedFunc(std::function<void(const std::string&)> handler) {
  changed_ = std::move(handler);
  return *this;
}
InputField& InputField::SetDoneFunc(std::function<void(term::Key)> handler) {
  done_ = std::move(handler);
  return *this;
}
InputField& InputField::SetFinishedFunc(std::function<void(term::Key)> handler) {
  finished_ = std::move(handler);
  return *this;
}

std::shared_ptr<List> InputField::GetAutocompleteList() {
  const std::lock_guard lock(autocompleteListMutex_);
  return autocompleteList_;
}

void InputField::Autocomplete() {
  const std::lock_guard lock(autocompleteListMutex_);
  if (!autocomplete_) {
    return;
  }
  const std::vector<std::string> entries = autocomplete_(text_);
  if (entries.empty()) {
    autocompleteList_.reset();
    return;
  }
  if (!autocompleteList_) {
    autocompleteList_ = NewList();
    autocompleteList_->ShowSecondaryText(false)
        .SetMainTextColor(autocompleteMainTextColor_)
        .SetSelectedTextColor(autocompleteSelectedTextColor_)
        .SetSelectedBackgroundColor(autocompleteSelectedBackgroundColor_)
        .SetHighlightFullLine(true)
        .SetBackgroundColor(autocompleteBackgroundColor_);
  }
  autocompleteList_->Clear();
  // The entry that extends the text by the fewest bytes is the likeliest completion.
  int best = -1;
  std::size_t bestExtra = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    autocompleteList_->AddItem(entries[i], "", 0, nullptr);
    if (entries[i].starts_with(text_)) {
      const std::size_t extra = entries[i].size() - text_.size();
      if (best < 0 || extra < bestExtra) {
        best = static_cast<int>(i);
        bestExtra = extra;
      }
    }
  }
  if (best >= 0) {
    autocompleteList_->SetCurrentItem(best);
  }
}

void InputField::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  const Rect inner = GetInnerRect();
  const int X = inner.x;
  const int Y = inner.y;
  const int W = inner.width;
  if (inner.height < 1 || W < 1) {
    return;
  }
  const int R = X + W;

  // The label keeps the background beneath it unless its style brings one.
  const bool labelKeepsBackground = labelStyle_.Background().IsDefault();
  if (labelWidth_ > 0) {
    const int labelWidth = std::min(labelWidth_, W);
    printWithStyle(screen, label_, X, Y, 0, labelWidth, AlignLeft, labelStyle_,
                   labelKeepsBackground);
    fieldX_ = X + labelWidth;
  } else {
    const StyledPrintResult printed =
        printWithStyle(screen, label_, X, Y, 0, W, AlignLeft, labelStyle_, labelKeepsBackground);
    fieldX_ = X + printed.width;
  }
  const int F = fieldX_;

  const int fieldWidth = fieldWidth_ == 0 ? R - F : std::min(fieldWidth_, R - F);
  const bool showPlaceholder = text_.empty() && !placeholder_.empty();
  const term::Style style = showPlaceholder ? placeholderStyle_ : fieldStyle_;
  if (!style.Background().IsDefault()) {
    for (int px = F; px < F + fieldWidth; ++px) {
      screen.SetContent(px, Y, U' ', {}, style);
    }
  }

  int cursorX = F;
  if (showPlaceholder) {
    printWithStyle(screen, Escape(placeholder_), F, Y, 0, fieldWidth, AlignLeft, placeholderStyle_,
                   true);
    offset_ = 0;
  } else if (stringWidth(text_) <= fieldWidth) {
    printWithStyle(screen, Escape(text_), F, Y, 0, fieldWidth, AlignLeft, fieldStyle_, true);
    offset_ = 0;
    iterateString(text_,
                  [&](char32_t, std::span<const char32_t>, int textPos, int, int, int screenWidth) {
                    if (textPos >= cursorPos_) {
                      return true;
                    }
                    cursorX += screenWidth;
                    return false;
                  });
  } else {
    cursorPos_ = std::clamp(cursorPos_, 0, static_cast<int>(text_.size()));
    offset_ = std::clamp(offset_, 0, static_cast<int>(text_.size()));
    if (cursorPos_ < offset_) {
      offset_ = cursorPos_;
    } else if (const int subWidth = stringWidth(
                   std::string_view(text_).substr(static_cast<std::size_t>(offset_),
                                                  static_cast<std::size_t>(cursorPos_ - offset_)));
               subWidth > fieldWidth - 1) {
      // Drop cells on the left until the cursor has the last field cell to itself.
      int shiftLeft = subWidth - fieldWidth + 1;
      iterateString(
          std::string_view(text_).substr(static_cast<std::size_t>(offset_)),
          [&](char32_t, std::span<const char32_t>, int, int textWidth, int, int screenWidth) {
            offset_ += textWidth;
            shiftLeft -= screenWidth;
            return shiftLeft <= 0;
          });
    }
    const std::string_view shown =
        std::string_view(text_).substr(static_cast<std::size_t>(offset_));
    iterateString(shown, [&](char32_t, std::span<const char32_t>, int textPos, int textWidth, int,
                             int screenWidth) {
      if (offset_ + textPos + textWidth > cursorPos_) {
        return true;
      }
      cursorX += screenWidth;
      return false;
    });
    printWithStyle(screen, Escape(shown), F, Y, 0, fieldWidth, AlignLeft, fieldStyle_, true);
  }

  {
    const std::lock_guard lock(autocompleteListMutex_);
    if (autocompleteList_) {
      const int count = autocompleteList_->GetItemCount();
      if (width_ == 0) {
        for (int i = 0; i < count; ++i) {
          width_ = std::max(width_, TaggedStringWidth(autocompleteList_->GetItemText(i).first));
        }
      }
      int h = count;
      int y = Y + 1;
      const int S = screen.Size().height;
      if (y + h >= S && y - 2 > h - y) {
        y = std::max(Y - h, 0);  // not enough room below: open upwards
      }
      if (y + h >= S) {
        h = S - y;
      }
      autocompleteList_->SetRect(F, y, width_, h);
      autocompleteList_->Draw(screen);
    }
  }

  if (HasFocus()) {
    screen.ShowCursor(cursorX, Y);
  }
}

void InputField::ChooseEntry(int step, std::string& notedText) {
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
  // Noted as the text before the key, so that taking an entry does not consult the hook.
  notedText = entry;
  SetText(std::move(entry));
}

void InputField::Finish(term::Key key) {
  if (done_) {
    done_(key);
  }
  if (finished_) {
    finished_(key);
  }
}

void InputField::HandleKey(const term::KeyEvent& event) {
  std::string notedText = text_;
  {
    std::unique_lock lock(autocompleteListMutex_);
    const bool open = autocompleteList_ != nullptr;
    const bool alt = term::Has(event.mods, term::ModMask::kAlt);
    const std::string_view before = std::string_view(text_).substr(0, cursorPos_);
    const std::string_view after = std::string_view(text_).substr(cursorPos_);
    const auto wordLeft = [&] { cursorPos_ -= static_cast<int>(TrailingWordLength(before)); };
    const auto wordRight = [&] { cursorPos_ += static_cast<int>(LeadingWordLength(after)); };
    const auto left = [&] { cursorPos_ -= LastClusterLength(before); };
    const auto right = [&] { cursorPos_ += FirstClusterLength(after); };

    using term::Key;
    switch (event.key) {
      case Key::kRune:
        if (alt && event.ch == U'a') {
          cursorPos_ = 0;
        } else if (alt && event.ch == U'e') {
          cursorPos_ = static_cast<int>(text_.size());
        } else if (alt && event.ch == U'b') {
          wordLeft();
        } else if (alt && event.ch == U'f') {
          wordRight();
        } else {
          std::string typed;
          core::AppendUtf8(typed, event.ch);
          std::string newText;
          newText.reserve(text_.size() + typed.size());
          newText.append(before).append(typed).append(after);
          if (!accept_ || accept_(newText, event.ch)) {
            text_ = std::move(newText);
            cursorPos_ += static_cast<int>(typed.size());
          }
        }
        break;
      case Key::kCtrlU:
        text_.clear();
        cursorPos_ = 0;
        break;
      case Key::kCtrlK:
        text_.resize(static_cast<std::size_t>(cursorPos_));
        break;
      case Key::kCtrlW: {
        const int removed = static_cast<int>(TrailingWordLength(before));
        text_.erase(static_cast<std::size_t>(cursorPos_ - removed),
                    static_cast<std::size_t>(removed));
        cursorPos_ -= removed;
        break;
      }
      case Key::kBackspace:
      case Key::kBackspace2: {
        const int removed = LastClusterLength(before);
        text_.erase(static_cast<std::size_t>(cursorPos_ - removed),
                    static_cast<std::size_t>(removed));
        cursorPos_ -= removed;
        if (offset_ >= cursorPos_) {
          offset_ = 0;
        }
        break;
      }
      case Key::kDelete:
      case Key::kCtrlD:
        text_.erase(static_cast<std::size_t>(cursorPos_),
                    static_cast<std::size_t>(FirstClusterLength(after)));
        break;
      case Key::kLeft:
        alt ? wordLeft() : left();
        break;
      case Key::kCtrlB:
        left();
        break;
      case Key::kRight:
        alt ? wordRight() : right();
        break;
      case Key::kCtrlF:
        right();
        break;
      case Key::kHome:
      case Key::kCtrlA:
        cursorPos_ = 0;
        break;
      case Key::kEnd:
      case Key::kCtrlE:
        cursorPos_ = static_cast<int>(text_.size());
        break;
      case Key::kEnter:
        if (open) {
          ChooseEntry(0, notedText);
          autocompleteList_.reset();
        } else {
          Finish(event.key);
        }
        break;
      case Key::kEscape:
        if (open) {
          autocompleteList_.reset();
        } else {
          Finish(event.key);
        }
        break;
      case Key::kTab:
        if (open) {
          ChooseEntry(0, notedText);
        } else {
          Finish(event.key);
        }
        break;
      case Key::kDown:
      case Key::kCtrlN:
        if (open) {
          ChooseEntry(1, notedText);
        } else {
          Finish(event.key);
        }
        break;
      case Key::kUp:
      case Key::kCtrlP:
      case Key::kBacktab:
        if (open) {
          ChooseEntry(-1, notedText);
        } else {
          Finish(event.key);
        }
        break;
      default:
        break;
    }
  }
  // Outside the lock: the hook and the changed handler may look at the drop-down.
  if (text_ != notedText) {
    Autocomplete();
    if (changed_) {
      changed_(text_);
    }
  }
}

InputHandlerFunc InputField::InputHandler() {
  return WrapInputHandler(
      [this](const term::KeyEvent& event, const FocusDelegate&) { HandleKey(event); });
}

}  // namespace widgets
