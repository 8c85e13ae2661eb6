// The input field fed keys and drawn into a memory screen: its key table, its horizontal
// scrolling and cursor, and the autocomplete drop-down's keys, placement and width.

#include "widgets/inputfield.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "term/memory_screen.h"
#include "widgets/styles.h"

namespace {

using term::Key;
using term::KeyEvent;
using term::ModMask;

constexpr KeyEvent K(Key key, ModMask mods = ModMask::kNone) {
  return KeyEvent{key, 0, mods};
}
constexpr KeyEvent Rune(char32_t c, ModMask mods = ModMask::kNone) {
  return KeyEvent{Key::kRune, c, mods};
}

class InputFieldTest : public testing::Test {
 protected:
  InputFieldTest() {
    field_->SetChangedFunc([this](const std::string& text) { changed_.push_back(text); });
    field_->SetDoneFunc([this](Key key) { done_.push_back(key); });
  }

  void Press(const KeyEvent& key) { field_->InputHandler()(key, {}); }
  void Type(std::string_view text) {
    for (char c : text) {
      Press(Rune(static_cast<unsigned char>(c)));
    }
  }
  // Text with '|' marking the cursor, placed with Home and Right.
  void Start(const std::string& marked) {
    const std::size_t bar = marked.find('|');
    std::string text = marked;
    text.erase(bar, 1);
    field_->SetText(text);
    Press(K(Key::kHome));
    while (field_->GetCursorPos() < static_cast<int>(bar)) {
      Press(K(Key::kRight));
    }
    changed_.clear();
  }
  std::string Marked() const {
    std::string text = field_->GetText();
    text.insert(static_cast<std::size_t>(field_->GetCursorPos()), "|");
    return text;
  }
  void Draw(term::MemoryScreen& screen) {
    screen.Clear();
    field_->Draw(screen);
  }

  std::shared_ptr<widgets::InputField> field_ = widgets::NewInputField();
  std::vector<std::string> changed_;
  std::vector<Key> done_;
};

TEST_F(InputFieldTest, KeyTableEditsAndMovesTheCursor) {
  struct Case {
    const char* before;
    KeyEvent key;
    const char* after;
  };
  const Case cases[] = {
      {"ab|", Rune(U'c'), "abc|"},
      {"a|b", Rune(U'é'), "aé|b"},
      {"ab|", Rune(U'x', ModMask::kAlt), "abx|"},
      {"ab|", Rune(U'a', ModMask::kAlt), "|ab"},
      {"|ab", Rune(U'e', ModMask::kAlt), "ab|"},
      {"foo bar|", Rune(U'b', ModMask::kAlt), "foo |bar"},
      {"foo ba|r", Rune(U'b', ModMask::kAlt), "foo |bar"},
      {"|  ", Rune(U'b', ModMask::kAlt), "|  "},
      {"|foo bar", Rune(U'f', ModMask::kAlt), "foo |bar"},
      {"foo| bar", Rune(U'f', ModMask::kAlt), "foo bar|"},
      {"foo bar|", K(Key::kLeft, ModMask::kAlt), "foo |bar"},
      {"foo| bar", K(Key::kRight, ModMask::kAlt), "foo bar|"},
      {"ab|", K(Key::kLeft), "a|b"},
      {"|ab", K(Key::kLeft), "|ab"},
      {"ae\u0301|", K(Key::kLeft), "a|e\u0301"},  // over the whole cluster
      {"ab|", K(Key::kCtrlB), "a|b"},
      {"a|b", K(Key::kRight), "ab|"},
      {"ab|", K(Key::kRight), "ab|"},
      {"a|b", K(Key::kCtrlF), "ab|"},
      {"foo bar|", K(Key::kCtrlU), "|"},
      {"foo| bar", K(Key::kCtrlK), "foo|"},
      {"|foo", K(Key::kCtrlK), "|"},
      {"foo bar |", K(Key::kCtrlW), "foo |"},
      {"foo ba|r", K(Key::kCtrlW), "foo |r"},
      {"|foo", K(Key::kCtrlW), "|foo"},
      {"ae\u0301|x", K(Key::kBackspace2), "a|x"},
      {"ab|", K(Key::kBackspace), "a|"},
      {"ab|", K(Key::kCtrlH), "a|"},
      {"|ab", K(Key::kBackspace2), "|ab"},
      {"a|bc", K(Key::kDelete), "a|c"},
      {"a|e\u0301c", K(Key::kCtrlD), "a|c"},
      {"ab|", K(Key::kDelete), "ab|"},
      {"a|b", K(Key::kHome), "|ab"},
      {"a|b", K(Key::kCtrlA), "|ab"},
      {"a|b", K(Key::kEnd), "ab|"},
      {"a|b", K(Key::kCtrlE), "ab|"},
      {"a|b", K(Key::kF1), "a|b"},
      {"a|b", K(Key::kCtrlG), "a|b"},
  };
  for (const Case& c : cases) {
    Start(c.before);
    Press(c.key);
    EXPECT_EQ(Marked(), c.after) << c.before << " " << term::KeyName(c.key);
    // Told once for a change of text, never for a move.
    const std::string text = field_->GetText();
    const std::string before = [&] {
      std::string b = c.before;
      b.erase(b.find('|'), 1);
      return b;
    }();
    EXPECT_EQ(changed_,
              text == before ? std::vector<std::string>{} : std::vector<std::string>{text})
        << c.before << " " << term::KeyName(c.key);
  }
  EXPECT_TRUE(done_.empty());
}

TEST_F(InputFieldTest, AcceptanceHookRefusesCharactersSilently) {
  field_->SetAcceptanceFunc([](const std::string& text, char32_t c) {
    return c >= U'0' && c <= U'9' && text.size() <= 3;
  });
  Type("1a2345");
  EXPECT_EQ(Marked(), "123|");
  EXPECT_EQ(changed_, (std::vector<std::string>{"1", "12", "123"}));
}

TEST_F(InputFieldTest, EndingKeysTellDoneThenFinishedWhileTheDropDownIsClosed) {
  std::vector<std::string> calls;
  field_->SetDoneFunc([&](Key key) { calls.push_back("done " + term::KeyName({key, 0, {}})); });
  field_->SetFinishedFunc([&](Key key) {
    calls.push_back("finished " + term::KeyName({key, 0, {}}));
  });
  for (Key key : {Key::kEnter, Key::kEscape, Key::kTab, Key::kDown, Key::kCtrlN, Key::kUp,
                  Key::kCtrlP, Key::kBacktab}) {
    calls.clear();
    Press(K(key));
    const std::string name = term::KeyName({key, 0, {}});
    EXPECT_EQ(calls, (std::vector<std::string>{"done " + name, "finished " + name}));
  }
}

TEST_F(InputFieldTest, WideTextScrollsToKeepTheCursorInsideTheField) {
  term::MemoryScreen screen(12, 3);
  field_->SetRect(2, 1, 6, 1);
  field_->Focus({});
  Type("abcdefgh");
  Draw(screen);
  // Six cells: the last five characters and a free cell for the cursor.
  EXPECT_EQ(screen.RowText(1), "  defgh     ");
  EXPECT_EQ(screen.Cursor(), std::make_pair(7, 1));
  EXPECT_EQ(screen.GetContent(7, 1).style.Background(), widgets::Styles.ContrastBackgroundColor);

  Press(K(Key::kHome));
  Draw(screen);
  EXPECT_EQ(screen.RowText(1), "  abcdef    ");
  EXPECT_EQ(screen.Cursor(), std::make_pair(2, 1));

  // Moving right inside the shown part keeps the view; past it, the view follows.
  for (int i = 0; i < 6; ++i) {
    Press(K(Key::kRight));
  }
  Draw(screen);
  EXPECT_EQ(screen.RowText(1), "  bcdefg    ");
  EXPECT_EQ(screen.Cursor(), std::make_pair(7, 1));

  // Deleting back to a text that fits shows it from its start.
  Press(K(Key::kCtrlK));
  Press(K(Key::kBackspace2));
  Draw(screen);
  EXPECT_EQ(screen.RowText(1), "  abcde     ");
  EXPECT_EQ(field_->GetOffset(), 0);
}

TEST_F(InputFieldTest, LabelAndPlaceholderPlaceTheField) {
  term::MemoryScreen screen(16, 1);
  field_->SetRect(0, 0, 16, 1);
  field_->Focus({});
  field_->SetLabel("[red]Find:[-] ").SetPlaceholder("[any]");
  Draw(screen);
  EXPECT_EQ(screen.RowText(0), "Find: [any]     ");
  EXPECT_EQ(field_->GetFieldX(), 6);
  EXPECT_EQ(screen.Cursor(), std::make_pair(6, 0));
  EXPECT_EQ(screen.GetContent(7, 0).style.Foreground(), widgets::Styles.ContrastSecondaryTextColor);

  field_->SetLabelWidth(3);
  Type("x");
  Draw(screen);
  EXPECT_EQ(screen.RowText(0), "Finx            ");
  EXPECT_EQ(screen.Cursor(), std::make_pair(4, 0));
}

// A drop-down that offers fixed entries for any text, counting how often it is asked.
class DropDownTest : public InputFieldTest {
 protected:
  void Offer(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    field_->SetAutocompleteFunc([this](const std::string&) {
      ++asked_;
      return entries_;
    });
  }
  std::shared_ptr<widgets::List> List() { return field_->GetAutocompleteList(); }
  std::string Current() {
    auto list = List();
    return list ? list->GetItemText(list->GetCurrentItem()).first : "(closed)";
  }

  std::vector<std::string> entries_;
  int asked_ = 0;
};

TEST_F(DropDownTest, OpensUnderTheFieldHighlightingTheShortestExtension) {
  term::MemoryScreen screen(20, 8);
  field_->SetRect(0, 1, 14, 1);
  field_->SetLabel("> ");
  Offer({"grape", "apple pie", "apple", "apricot"});
  Type("ap");
  EXPECT_EQ(Current(), "apple");
  Draw(screen);
  EXPECT_EQ(screen.RowText(2), "  grape             ");
  EXPECT_EQ(screen.RowText(3), "  apple pie         ");
  EXPECT_EQ(screen.RowText(5), "  apricot           ");
  // Nine cells wide, the widest entry; the highlighted one over its whole line.
  EXPECT_EQ(screen.GetContent(10, 2).style.Background(),
            widgets::Styles.MoreContrastBackgroundColor);
  EXPECT_EQ(screen.GetContent(11, 2).style.Background(), term::Color());
  EXPECT_EQ(screen.GetContent(10, 4).style.Background(), widgets::Styles.PrimaryTextColor);
  EXPECT_EQ(screen.GetContent(2, 4).style.Foreground(), widgets::Styles.PrimitiveBackgroundColor);

  // No entries for the new text: closed at once.
  entries_.clear();
  Type("x");
  EXPECT_EQ(List(), nullptr);
}

TEST_F(DropDownTest, UpAndDownTakeEntriesWithoutAskingTheHook) {
  Offer({"[red]one  ", "two ", "three"});
  Type("x");
  ASSERT_EQ(Current(), "[red]one  ");  // nothing begins with "x": the first
  const int asked = asked_;
  changed_.clear();

  std::vector<std::string> texts;
  for (KeyEvent key :
       {K(Key::kDown), K(Key::kCtrlN), K(Key::kUp), K(Key::kCtrlP), K(Key::kBacktab)}) {
    Press(key);
    texts.push_back(field_->GetText());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"two", "three", "two", "one", "three"}));
  EXPECT_EQ(changed_, texts);  // once per move
  EXPECT_EQ(asked_, asked);
  EXPECT_EQ(Marked(), "three|");
  EXPECT_TRUE(done_.empty());
}

TEST_F(DropDownTest, EnterTabAndEscapeWithTheDropDownOpen) {
  Offer({"alpha", "beta"});
  Type("b");
  ASSERT_EQ(Current(), "beta");

  Press(K(Key::kTab));  // takes the highlighted entry, stays open
  EXPECT_EQ(field_->GetText(), "beta");
  EXPECT_NE(List(), nullptr);

  Press(K(Key::kEnter));  // takes it and closes, without done
  EXPECT_EQ(field_->GetText(), "beta");
  EXPECT_EQ(List(), nullptr);
  EXPECT_TRUE(done_.empty());
  Press(K(Key::kEnter));
  EXPECT_EQ(done_, std::vector<Key>{Key::kEnter});

  done_.clear();
  Type("x");  // reopens
  ASSERT_NE(List(), nullptr);
  Press(K(Key::kEscape));  // only closes; the text stays
  EXPECT_EQ(List(), nullptr);
  EXPECT_EQ(field_->GetText(), "betax");
  EXPECT_TRUE(done_.empty());
  Press(K(Key::kEscape));
  EXPECT_EQ(done_, std::vector<Key>{Key::kEscape});
}

TEST_F(DropDownTest, OpensAboveWhenRoomBelowRunsOutElseIsCutAtTheBottom) {
  using widgets::Rect;
  // Field row, then the entry count and where the drop-down goes on a 10-row screen.
  const std::vector<std::pair<int, std::pair<int, Rect>>> cases = {
      {8, {3, Rect{0, 5, 2, 3}}},   // far enough down: above
      {1, {12, Rect{0, 2, 2, 8}}},  // too high up: below, cut at the bottom
      {3, {3, Rect{0, 4, 2, 3}}},   // fits below
  };
  for (const auto& [fieldY, c] : cases) {
    const auto& [count, expected] = c;
    term::MemoryScreen screen(20, 10);
    field_ = widgets::NewInputField();
    field_->SetRect(0, fieldY, 20, 1);
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
      entries.push_back("e" + std::to_string(i % 10));
    }
    Offer(entries);
    Draw(screen);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->GetRect(), expected) << fieldY;
    EXPECT_EQ(screen.RowText(expected.y).substr(0, 2), "e0") << fieldY;
  }
}

TEST_F(DropDownTest, WidthIsMeasuredOnceForTheField) {
  term::MemoryScreen screen(30, 10);
  field_->SetRect(0, 0, 30, 1);
  Offer({"abcde"});
  Draw(screen);
  EXPECT_EQ(List()->GetRect().width, 5);
  for (const char* entry : {"a much wider entry", "ab"}) {
    entries_ = {entry};
    Type("x");
    Draw(screen);
    EXPECT_EQ(List()->GetRect().width, 5) << entry;
  }
}

// No hook or handler runs with the drop-down's lock held: the one under test waits for a
// draw of the field on another task, as a handler that waits for the application's draw
// would, and a draw that needs the lock would never finish.
TEST_F(DropDownTest, HooksAndHandlersRunWithTheDropDownUnlocked) {
  using namespace std::chrono_literals;
  for (const std::string waiting : {"hook", "accept", "changed", "done", "finished"}) {
    term::MemoryScreen screen(20, 8);
    field_ = widgets::NewInputField();
    field_->SetRect(0, 1, 14, 1);
    std::vector<std::string> calls;
    // Outlive the handlers: a draw still waiting for the lock would hold up the handler that
    // dropped its future.
    std::vector<std::future<void>> draws;
    const auto call = [&](const std::string& who) {
      if (who != waiting) {
        calls.push_back(who);
        return;
      }
      draws.push_back(std::async(std::launch::async, [&] { field_->Draw(screen); }));
      const bool drawn = draws.back().wait_for(10s) == std::future_status::ready;
      calls.push_back(drawn ? who : who + " (draw blocked)");
    };
    field_->SetAcceptanceFunc([&](const std::string&, char32_t) {
      call("accept");
      return true;
    });
    field_->SetChangedFunc([&](const std::string&) { call("changed"); });
    field_->SetDoneFunc([&](Key) { call("done"); });
    field_->SetFinishedFunc([&](Key) { call("finished"); });
    field_->SetAutocompleteFunc([&](const std::string&) {
      call("hook");
      return std::vector<std::string>{"alpha", "beta"};
    });

    Type("b");
    Press(K(Key::kTab));     // takes "beta" from the open drop-down
    Press(K(Key::kEscape));  // closes it
    Press(K(Key::kEscape));  // ends the entry
    EXPECT_EQ(calls, (std::vector<std::string>{"hook", "accept", "hook", "changed", "changed",
                                               "done", "finished"}))
        << waiting;
    EXPECT_EQ(field_->GetText(), "beta");
  }
}

TEST(List, InsertKeepsTheHighlightOnItsEntryAndIndicesCountFromTheEnd) {
  widgets::List list;
  std::vector<int> changed;
  list.SetChangedFunc([&](int index, const std::string&, const std::string&, char32_t) {
    changed.push_back(index);
  });
  list.AddItem("b", "", 0, nullptr);  // the first entry is announced
  list.AddItem("d", "", 0, nullptr);
  list.SetCurrentItem(-1);  // the last
  list.InsertItem(0, "a", "", 0, nullptr);
  list.InsertItem(-2, "c", "", 0, nullptr);  // before the last
  list.InsertItem(99, "e", "", 0, nullptr);
  std::string order;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    order += list.GetItemText(i).first;
  }
  EXPECT_EQ(order, "abcde");
  EXPECT_EQ(list.GetItemText(list.GetCurrentItem()).first, "d");
  list.SetCurrentItem(-99);
  EXPECT_EQ(list.GetCurrentItem(), 0);
  EXPECT_EQ(changed, (std::vector<int>{0, 1, 0}));
}

}  // namespace
