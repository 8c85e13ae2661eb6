// Flex laying out probe widgets on a memory screen: fixed and proportional sizes with
// their rounding, spacers, the focused item drawn last, focus hand-over and key routing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "term/memory_screen.h"
#include "widgets/flex.h"

namespace {

using layout_test::FocusTracker;
using layout_test::Probe;
using layout_test::Rows;
using layout_test::Rune;
using widgets::FlexColumn;
using widgets::FlexRow;
using widgets::Rect;

// Every probe made here shares one log, so the order in which items are drawn can be read from a
// single vector. The tracker holds the current focus and supplies the delegate passed to input
// handlers.
class FlexTest : public testing::Test {
 protected:
  std::shared_ptr<Probe> MakeProbe(char label) { return std::make_shared<Probe>(label, log_); }

  std::shared_ptr<std::vector<char>> log_ = std::make_shared<std::vector<char>>();
  FocusTracker tracker_;
};

TEST_F(FlexTest, SharesTheSpaceBetweenFixedAndProportionalItems) {
  struct Item {
    int fixed, proportion;
  };
  struct Case {
    const char* name;
    int space;
    std::vector<Item> items;
    std::vector<int> sizes;
  };
  // Fixed sizes are taken first and the rest is split by proportion, with the last proportional
  // item taking what rounding leaves: 20 minus 3 leaves 17, split 8 and 9. A negative fixed size
  // counts as zero, so fixed 2 leaves 8 for proportions 1 and 3, giving 2 and 6. When fixed sizes
  // exceed the space, 10-8-6=-4 goes to the proportional item unclamped.
  const std::vector<Case> cases = {
      {"fixed then halves", 20, {{3, 0}, {0, 1}, {0, 1}}, {3, 8, 9}},
      {"one to four", 10, {{0, 1}, {0, 4}}, {2, 8}},
      {"thirds: the last takes the rest", 10, {{0, 1}, {0, 1}, {0, 1}}, {3, 3, 4}},
      {"no proportions", 10, {{4, 0}, {0, 0}, {0, 0}}, {4, 0, 0}},
      {"negative fixed is proportional", 10, {{-5, 1}, {0, 3}, {2, 0}}, {2, 6, 2}},
      {"fixed beyond the space", 10, {{8, 0}, {0, 1}, {6, 0}}, {8, -4, 6}},
  };
  // A row flex stacks items downwards, so the sizes are heights starting at y 2. A column flex
  // places items side by side, so the sizes are widths starting at x 1. The other dimension is the
  // full 7 in both cases.
  for (const int direction : {FlexRow, FlexColumn}) {
    for (const Case& c : cases) {
      widgets::Flex flex;
      flex.SetDirection(direction);
      if (direction == FlexRow) {
        flex.SetRect(1, 2, 7, c.space);
      } else {
        flex.SetRect(1, 2, c.space, 7);
      }
      std::vector<std::shared_ptr<Probe>> probes;
      for (const Item& item : c.items) {
        probes.push_back(MakeProbe('p'));
        flex.AddItem(probes.back(), item.fixed, item.proportion, false);
      }
      term::MemoryScreen screen(40, 40);
      flex.Draw(screen);

      // Each expected item starts where the previous one ended, so a negative size moves the next
      // item backwards.
      int position = direction == FlexRow ? 2 : 1;
      for (size_t i = 0; i < probes.size(); ++i) {
        const Rect expected = direction == FlexRow ? Rect{1, position, 7, c.sizes[i]}
                                                   : Rect{position, 2, c.sizes[i], 7};
        EXPECT_EQ(probes[i]->GetRect(), expected)
            << c.name << ", item " << i << (direction == FlexRow ? " (row)" : " (column)");
        position += c.sizes[i];
      }
    }
  }
}

TEST_F(FlexTest, SpacersTakeTheirShareAndDrawNothing) {
  term::MemoryScreen screen(10, 2);
  screen.Fill(U'.', term::Style());
  widgets::Flex flex;  // columns by default
  flex.SetRect(0, 0, 10, 2);
  // Fixed sizes 2 and 1 leave 7 for two equal proportions: 3 for the leading spacer and 4 for b,
  // with the trailing spacer on the last column.
  flex.AddItem(MakeProbe('a'), 2, 0, false)
      .AddItem(nullptr, 0, 1, false)
      .AddItem(MakeProbe('b'), 0, 1, false)
      .AddItem(nullptr, 1, 0, false);
  flex.Draw(screen);
  // The flex itself does not clear, so the spacers show what was there before.
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"aa...bbbb.", "aa...bbbb."}));
}

TEST_F(FlexTest, InsideABorderAndFullScreen) {
  term::MemoryScreen screen(8, 5);
  widgets::Flex flex;
  flex.SetDirection(FlexRow).SetFullScreen(true);
  flex.SetBorder(true);
  // The border takes one cell per side, leaving 6x3 inside: a gets its fixed row and b the
  // remaining two.
  flex.SetRect(0, 0, 8, 5);
  auto a = MakeProbe('a');
  flex.AddItem(a, 1, 0, false).AddItem(MakeProbe('b'), 0, 1, false);
  flex.Draw(screen);
  EXPECT_EQ(Rows(screen),
            (std::vector<std::string>{"┌──────┐", "│aaaaaa│", "│bbbbbb│", "│bbbbbb│", "└──────┘"}));

  // Full screen: the flex takes the whole screen at every draw, border included (no stale
  // border is left at the old rectangle).
  screen.Resize(10, 6);
  // Full screen replaces this rectangle with the screen's size at draw time.
  flex.SetRect(3, 3, 2, 2);
  flex.Draw(screen);
  EXPECT_EQ(flex.GetRect(), (Rect{0, 0, 10, 6}));
  EXPECT_EQ(a->GetRect(), (Rect{1, 1, 8, 1}));
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"┌────────┐", "│aaaaaaaa│", "│bbbbbbbb│",
                                                    "│bbbbbbbb│", "│bbbbbbbb│", "└────────┘"}));
}

TEST_F(FlexTest, FocusGoesToTheFirstMarkedItemAndTheFocusedItemIsDrawnLast) {
  term::MemoryScreen screen(12, 5);
  auto flex = widgets::NewFlex();
  flex->SetRect(0, 0, 12, 5);
  flex->SetBorder(true);
  auto a = MakeProbe('a');
  auto b = MakeProbe('b');
  auto c = MakeProbe('c');
  flex->AddItem(nullptr, 1, 0, true)  // a spacer never takes the focus
      .AddItem(a, 3, 0, false)
      .AddItem(b, 3, 0, true)
      .AddItem(c, 3, 0, true);

  // Focus goes to the first marked item that exists, so b gets it ahead of c; the flex still
  // reports focus because its child holds it.
  tracker_.SetFocus(flex);
  EXPECT_EQ(tracker_.Focused(), b);
  EXPECT_TRUE(b->HasFocus());
  EXPECT_TRUE(flex->HasFocus());

  flex->Draw(screen);
  // The unfocused items draw in insertion order and the focused b is deferred to the end, so it is
  // drawn over anything it shares cells with.
  EXPECT_EQ(*log_, (std::vector<char>{'a', 'c', 'b'}));
  // A container whose child has the focus shows it in its border.
  EXPECT_EQ(screen.RowText(0), "╔══════════╗");

  // With nothing marked, the flex keeps the focus itself.
  auto plain = widgets::NewFlex();
  plain->AddItem(MakeProbe('d'), 1, 0, false);
  // Moving the focus away blurs b, and the first flex loses its focus with it.
  tracker_.SetFocus(plain);
  EXPECT_EQ(tracker_.Focused(), plain);
  EXPECT_TRUE(plain->HasFocus());
  EXPECT_FALSE(flex->HasFocus());
}

TEST_F(FlexTest, KeysReachTheFocusedItemThroughNestedFlexesAfterTheCaptures) {
  auto outer = widgets::NewFlex();
  auto inner = widgets::NewFlex();
  auto a = MakeProbe('a');
  auto b = MakeProbe('b');
  auto c = MakeProbe('c');
  // The outer flex passes its focus to inner, its only marked item, and inner passes it on to c.
  inner->AddItem(b, 1, 0, false).AddItem(c, 1, 0, true);
  outer->AddItem(a, 1, 0, false).AddItem(inner, 0, 1, true);
  std::vector<char32_t> captured;
  outer->SetInputCapture([&](const term::KeyEvent& event) -> std::optional<term::KeyEvent> {
    captured.push_back(event.ch);
    if (event.ch == 'x') return std::nullopt;
    return event;
  });

  tracker_.SetFocus(outer);
  ASSERT_EQ(tracker_.Focused(), c);
  const widgets::InputHandlerFunc handler = outer->InputHandler();
  // Each key goes through the outer capture first; "k" is passed on and routed down to c, while
  // "x" is swallowed so no item sees it.
  handler(Rune('k'), tracker_.Delegate());
  handler(Rune('x'), tracker_.Delegate());
  EXPECT_EQ(captured, (std::vector<char32_t>{'k', 'x'}));
  EXPECT_EQ(c->keys, (std::vector<term::KeyEvent>{Rune('k')}));
  EXPECT_TRUE(a->keys.empty());
  EXPECT_TRUE(b->keys.empty());

  // Without a focused item the key goes nowhere.
  tracker_.SetFocus(nullptr);
  // With no focus the handler reaches no item, so c still holds only its earlier "k".
  handler(Rune('z'), tracker_.Delegate());
  EXPECT_EQ(c->keys.size(), 1u);
}

}  // namespace
