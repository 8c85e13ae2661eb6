#include "views/prompt.h"

#include <utility>

#include "globals/globals.h"
#include "ui/app.h"

namespace views {
namespace {

struct Question {
  bool open = false;
  bool yesNo = false;
  std::function<void(const std::string&)> answer;
};
Question question;

// The title the search bar has when it searches.
constexpr const char* kSearchTitle = "Search";

void Open(std::string title, bool yesNo, std::function<void(const std::string&)> answer) {
  ui::Application& screen = *globals::Ui;
  question = {true, yesNo, std::move(answer)};
  screen.SearchBar->SetTitle(std::move(title));
  screen.SearchBar->SetText("");
  screen.App->SetFocus(screen.SearchBar);
}

// Closes the question and gives the bar back; then, for an answer, runs it.
void Close(const std::string* answer) {
  ui::Application& screen = *globals::Ui;
  Question asked = std::exchange(question, {});
  screen.SearchBar->SetTitle(kSearchTitle);
  screen.SearchBar->SetText("");
  screen.App->SetFocus(screen.ExpandedView);
  if (answer != nullptr && asked.answer) asked.answer(*answer);
}

bool IsYes(const std::string& text) {
  return text == "y" || text == "Y";
}

}  // namespace

void AskText(std::string title, std::function<void(const std::string&)> answer) {
  Open(std::move(title), false, std::move(answer));
}

void AskYesNo(std::string title, std::function<void()> yes) {
  Open(std::move(title), true, [yes = std::move(yes)](const std::string& text) {
    if (IsYes(text)) yes();
  });
}

bool PromptOpen() {
  return question.open;
}

void PromptDone(term::Key key) {
  if (key == term::Key::kEscape) {
    Close(nullptr);
  } else if (key == term::Key::kEnter) {
    const std::string text = globals::Ui->SearchBar->GetText();
    Close(&text);
  }
}

void PromptChanged(const std::string& text) {
  // A yes or a no needs no Enter; any other key is no answer yet.
  if (!question.yesNo || text.empty()) return;
  if (IsYes(text) || text == "n" || text == "N") {
    const std::string answer = text;
    Close(&answer);
  } else {
    globals::Ui->SearchBar->SetText("");
  }
}

}  // namespace views
