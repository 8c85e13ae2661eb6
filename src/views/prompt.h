#pragma once

// A question asked in the search bar: the bar's title becomes the question, it takes the
// keys, and its Enter and Escape answer the question instead of searching. Two kinds: a text
// (a playlist's name), taken on Enter; and yes or no, answered by the first "y" or "n" typed
// (Enter takes what was typed, anything but "y" being no). Escape drops either; a dropped
// question, and a no, run nothing. Either way the bar is given back as it was ("Search",
// empty) and the table has the keys again before the answer runs, so that the answer may ask
// the next question.
//
// Event loop only. One question at a time: asking another replaces the open one.

#include <functional>
#include <string>

#include "term/event.h"

namespace views {

// Asks for a text under `title` (tagged text: outside text in it must be escaped);
// `answer` gets what was typed, unless Escape dropped it.
void AskText(std::string title, std::function<void(const std::string&)> answer);
// Asks a yes-or-no question; `yes` runs on yes.
void AskYesNo(std::string title, std::function<void()> yes);

// Whether a question is open.
bool PromptOpen();
// The search bar's Enter or Escape while a question is open.
void PromptDone(term::Key key);
// The search bar's text changed while a question is open.
void PromptChanged(const std::string& text);

}  // namespace views
