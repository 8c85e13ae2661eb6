/*
 * Builds the input field, stores its settings and hooks, and refills its autocomplete drop-down.
 * The colours come from the Styles theme once, in the constructor, and every setter returns the
 * field so that calls can be chained. Autocomplete asks the hook for entries without holding the
 * lock, then takes the lock to swap the list's contents. It creates the list with the stored
 * colours on first use and drops it when the hook offers nothing. Key handling and drawing later
 * read the same list under the same lock.
 */
#include "widgets/inputfield.h"

#include <utility>

#include "widgets/styles.h"

namespace widgets {

std::shared_ptr<InputField> NewInputField() {
  return std::make_shared<InputField>();
}

// The theme is copied here, so a later change to Styles does not reach an existing field; the
// drop-down colours wait in these fields until Autocomplete first builds the list.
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
  // The byte after the last one is always a cluster boundary, for example 5 for "hello".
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
  // Only the background changes; the foreground stays, and the placeholder style keeps its own
  // background.
  fieldStyle_ = fieldStyle_.WithBackground(color);
  return *this;
}

InputField& InputField::SetAutocompleteFunc(
    std::function<std::vector<std::string>(const std::string&)> fn) {
  autocomplete_ = std::move(fn);
  // A field whose text already has suggestions opens its drop-down here, before any key is
  // pressed.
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

InputField& InputField::SetDropDownClosedFunc(std::function<void()> handler) {
  dropDownClosed_ = std::move(handler);
  return *this;
}

std::shared_ptr<List> InputField::GetAutocompleteList() {
  const std::lock_guard lock(autocompleteListMutex_);
  // The caller gets a shared copy taken under the lock, so the list stays alive for it even if
  // Autocomplete drops the field's own pointer meanwhile.
  return autocompleteList_;
}

void InputField::Autocomplete() {
  if (!autocomplete_) {
    return;
  }
  // Asked outside the lock: a draw on another task must not wait for the hook.
  const std::vector<std::string> entries = autocomplete_(text_);
  // The entry that extends the text by the fewest bytes is the likeliest completion.
  int best = -1;
  std::size_t bestExtra = 0;
  // Ties keep the earlier entry because the comparison is strict. For example, with text "ap" and
  // entries "apple", "apt" and "banana", the extras are 3 and 1, so index 1 wins and "banana" is
  // skipped; with empty text every entry matches and the shortest wins.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].starts_with(text_)) {
      // starts_with guarantees the entry is at least as long as the text, so this subtraction
      // cannot wrap.
      const std::size_t extra = entries[i].size() - text_.size();
      if (best < 0 || extra < bestExtra) {
        best = static_cast<int>(i);
        bestExtra = extra;
      }
    }
  }

  const std::lock_guard lock(autocompleteListMutex_);
  // Closing means dropping the list, so the next offer builds a fresh one with the colours stored
  // at that time.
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
  // Every entry is listed, including those that do not extend the text; the match only decides the
  // highlight.
  autocompleteList_->Clear();
  for (const std::string& entry : entries) {
    autocompleteList_->AddItem(entry, "", 0, nullptr);
  }
  if (best >= 0) {
    autocompleteList_->SetCurrentItem(best);
  }
}

}  // namespace widgets
