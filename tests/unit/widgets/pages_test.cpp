// Pages stacking probe widgets on a memory screen: drawing order and resizing, hidden
// pages, replacing and removing pages, and where the focus and the keys go.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "term/memory_screen.h"
#include "widgets/pages.h"

namespace {

using layout_test::FocusTracker;
using layout_test::Probe;
using layout_test::Rows;
using layout_test::Rune;
using widgets::Rect;

// Every probe made here writes to the shared log_, so one vector records the order in which the
// probes on all pages were drawn; changes_ is bumped by the changed hooks that individual tests
// install.
class PagesTest : public testing::Test {
 protected:
  std::shared_ptr<Probe> MakeProbe(char label) { return std::make_shared<Probe>(label, log_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // GetPages lists pages from the bottom up, so the names read bottom to top, with hidden pages
    // marked.
    for (const widgets::page& p : pages_->GetPages()) {
      names.push_back(p.Name + (p.Visible ? "" : "(hidden)"));
    }
    return names;
  }

  std::shared_ptr<std::vector<char>> log_ = std::make_shared<std::vector<char>>();
  std::shared_ptr<widgets::Pages> pages_ = widgets::NewPages();
  FocusTracker tracker_;
  int changes_ = 0;
};

TEST_F(PagesTest, DrawsVisiblePagesBottomToTopResizingOnlyThoseThatAskForIt) {
  term::MemoryScreen screen(10, 4);
  pages_->SetRect(0, 0, 10, 4);
  pages_->SetBorder(true);
  auto main = MakeProbe('m');
  auto note = MakeProbe('n');
  note->SetRect(6, 1, 3, 1);
  // The arguments after the widget are resize and visible: main is resized to the pages' inner
  // area, while note keeps the rectangle set above.
  pages_->AddPage("main", main, true, true)
      .AddPage("hidden", MakeProbe('h'), true, false)
      .AddPage("note", note, false, true);

  pages_->Draw(screen);
  // The hidden page is skipped, and main is drawn before note because it lies lower.
  EXPECT_EQ(*log_, (std::vector<char>{'m', 'n'}));
  EXPECT_EQ(main->GetRect(), (Rect{1, 1, 8, 2}));
  EXPECT_EQ(note->GetRect(), (Rect{6, 1, 3, 1}));
  // With the border, the inner area is 8 by 2 from (1,1); note's own rectangle covers columns 6 to
  // 8 of row 1, over main's cells.
  EXPECT_EQ(Rows(screen),
            (std::vector<std::string>{"┌────────┐", "│mmmmmnnn│", "│mmmmmmmm│", "└────────┘"}));
}

TEST_F(PagesTest, AddingReplacesAPageOfTheSameNameOnTopAndTheTopPageTakesTheFocus) {
  pages_->SetChangedFunc([this] { ++changes_; });
  auto main = MakeProbe('m');
  pages_->AddPage("main", main, true, true);
  // Focusing the pages hands the focus through the tracker's delegate to the top visible page.
  tracker_.SetFocus(pages_);
  EXPECT_EQ(tracker_.Focused(), main);

  auto note = MakeProbe('n');
  // A visible page added on top takes the focus, and the page below it is blurred.
  pages_->AddPage("note", note, false, true);
  EXPECT_EQ(tracker_.Focused(), note);
  EXPECT_FALSE(main->HasFocus());

  // The notification flow: the focus is taken back, and returns there when the note goes.
  tracker_.SetFocus(main);
  // The focus is already on main, so removing the note leaves it there.
  pages_->RemovePage("note");
  EXPECT_EQ(tracker_.Focused(), main);

  auto other = MakeProbe('o');
  auto main2 = MakeProbe('M');
  // Adding "main" again drops the old main page and puts the new one on top of the hidden "other".
  pages_->AddPage("other", other, true, false).AddPage("main", main2, true, true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"other(hidden)", "main"}));
  EXPECT_EQ(pages_->GetPages().back().Item, main2);
  EXPECT_EQ(tracker_.Focused(), main2);
  EXPECT_EQ(changes_, 5);  // four additions and one removal of a visible page
}

TEST_F(PagesTest, FocusMovesWaitForTheFirstFocusCall) {
  auto main = MakeProbe('m');
  pages_->AddPage("main", main, true, true);
  // The page's widget gets the focus directly, so the pages have no delegate yet.
  tracker_.SetFocus(main);
  pages_->AddPage("note", MakeProbe('n'), false, true);
  pages_->RemovePage("main");
  EXPECT_EQ(tracker_.Focused(), main);
  EXPECT_EQ(tracker_.Moves(), 1);

  // An empty delegate does nothing at all.
  pages_->Focus(nullptr);
  // A null delegate neither moves the focus nor leaves the pages holding it.
  EXPECT_EQ(tracker_.Moves(), 1);
  EXPECT_FALSE(pages_->HasFocus());
}

TEST_F(PagesTest, WithNoVisiblePageThePagesTakeTheFocusThemselves) {
  pages_->AddPage("hidden", MakeProbe('h'), true, false);
  tracker_.SetFocus(pages_);
  EXPECT_EQ(tracker_.Focused(), pages_);
  EXPECT_TRUE(pages_->HasFocus());
}

TEST_F(PagesTest, RemovingAVisiblePageShowsTheTopOneWhenNothingBelowItIsVisible) {
  struct Case {
    const char* name;
    std::vector<bool> visible;  // of pages a, b, c from the bottom
    const char* removed;
    std::vector<std::string> after;
    int changes;
  };
  // For example, in "middle" the visible b is removed and a below it is hidden, so c, the top
  // page, is shown; in "another stays visible" a is still shown, so c stays hidden.
  const std::vector<Case> cases = {
      {"only visible page", {true, false, false}, "a", {"b(hidden)", "c"}, 1},
      {"top of one", {true, false}, "a", {"b"}, 1},
      {"middle", {false, true, false}, "b", {"a(hidden)", "c"}, 1},
      {"another stays visible", {true, true, false}, "b", {"a", "c(hidden)"}, 1},
      {"hidden page", {true, false, false}, "b", {"a", "c(hidden)"}, 0},
      {"unknown name", {true, false}, "zz", {"a", "b(hidden)"}, 0},
      {"last page", {true}, "a", {}, 1},
  };
  for (const Case& c : cases) {
    pages_ = widgets::NewPages();
    const std::string names = "abc";
    for (size_t i = 0; i < c.visible.size(); ++i) {
      pages_->AddPage(names.substr(i, 1), MakeProbe(names[i]), true, c.visible[i]);
    }
    changes_ = 0;
    // The hook is set after the pages are added, so only the removal is counted.
    pages_->SetChangedFunc([this] { ++changes_; });
    pages_->RemovePage(c.removed);
    EXPECT_EQ(Names(), c.after) << c.name;
    EXPECT_EQ(changes_, c.changes) << c.name;
  }
}

TEST_F(PagesTest, KeysGoToTheLowestFocusedPageVisibleOrNotAfterTheCapture) {
  auto a = MakeProbe('a');
  auto hidden = MakeProbe('h');
  pages_->AddPage("a", a, true, true).AddPage("hidden", hidden, true, false);
  pages_->SetInputCapture([](const term::KeyEvent& event) -> std::optional<term::KeyEvent> {
    // An empty optional swallows the key before it reaches any page.
    return event.ch == 'x' ? std::nullopt : std::optional(event);
  });
  const widgets::InputHandlerFunc handler = pages_->InputHandler();

  tracker_.SetFocus(hidden);
  // The hidden page's widget gets the key because it holds the focus.
  handler(Rune('k'), tracker_.Delegate());
  handler(Rune('x'), tracker_.Delegate());
  EXPECT_EQ(hidden->keys, (std::vector<term::KeyEvent>{Rune('k')}));
  EXPECT_TRUE(a->keys.empty());

  tracker_.SetFocus(a);
  handler(Rune('j'), tracker_.Delegate());
  EXPECT_EQ(a->keys, (std::vector<term::KeyEvent>{Rune('j')}));
}

TEST_F(PagesTest, AHandlerMayRemoveItsOwnPage) {
  auto note = MakeProbe('n');
  auto main = MakeProbe('m');
  pages_->AddPage("main", main, true, true).AddPage("note", note, false, true);
  tracker_.SetFocus(pages_);
  ASSERT_EQ(tracker_.Focused(), note);
  note->SetInputCapture([this](const term::KeyEvent& event) -> std::optional<term::KeyEvent> {
    // Removal happens inside the key handling and moves the focus back to main.
    pages_->RemovePage("note");
    return event;  // the widget still handles the key after its page is gone
  });
  std::weak_ptr<Probe> watch = note;
  // Dropping the test's own reference leaves the removed page's widget held only during the
  // handling of the key below.
  note.reset();
  pages_->InputHandler()(Rune('q'), tracker_.Delegate());
  EXPECT_EQ(tracker_.Focused(), main);
  EXPECT_FALSE(pages_->HasPage("note"));
  // Kept alive while its handler ran, released once the key was handled.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
