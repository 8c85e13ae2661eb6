// Box drawn into a memory screen and read back as rows: inner rectangle, background,
// border and focus glyphs, titles cut with "…", the draw hook and the input capture.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "term/memory_screen.h"
#include "widgets/box.h"
#include "widgets/styles.h"
#include "widgets/util.h"

namespace {

using layout_test::Rows;
using layout_test::Rune;
using term::Key;
using term::KeyEvent;
using widgets::AlignLeft;
using widgets::AlignRight;
using widgets::Box;
using widgets::Rect;

TEST(BoxTest, NewBoxTakesTheThemeAsItIsAtCreation) {
  const widgets::Theme saved = widgets::Styles;
  widgets::Styles.PrimitiveBackgroundColor = term::kNavy;
  widgets::Styles.BorderColor = term::kRed;
  auto box = widgets::NewBox();
  widgets::Styles = saved;  // a later change must not reach the existing box

  EXPECT_EQ(box->GetRect(), (Rect{0, 0, 15, 10}));
  EXPECT_EQ(box->GetBackgroundColor(), term::kNavy);
  // The border style is built from two theme entries: the border colour as foreground and the
  // background colour as background.
  EXPECT_EQ(box->GetBorderStyle(),
            term::Style().WithForeground(term::kRed).WithBackground(term::kNavy));
  EXPECT_FALSE(box->GetBorder());
  EXPECT_FALSE(box->HasFocus());

  // The background setter recolours the border's background too.
  box->SetBackgroundColor(term::Color());
  // An unset colour leaves the border style with no background, so it equals a style with only the
  // red foreground.
  EXPECT_EQ(box->GetBorderStyle(), term::Style().WithForeground(term::kRed));
}

TEST(BoxTest, InnerRectangleLeavesBorderAndPaddingAndNeverGoesNegative) {
  struct Case {
    Rect rect;
    bool border;
    int pad;  // on all four sides
    Rect inner;
  };
  // The inner rectangle moves in by one cell per border side plus the padding, and a negative size
  // is clamped to zero while the origin still moves: {2,3,3,2} with border and padding 1 gives x
  // 2+1+1=4, y 3+1+1=5, width 3-2-2=-1 and height 2-2-2=-2, both clamped to 0.
  const Case cases[] = {
      {{0, 0, 15, 10}, false, 0, {0, 0, 15, 10}}, {{0, 0, 3, 3}, true, 0, {1, 1, 1, 1}},
      {{2, 3, 10, 5}, true, 1, {4, 5, 6, 1}},     {{2, 3, 3, 2}, true, 1, {4, 5, 0, 0}},
      {{0, 0, 1, 1}, true, 0, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Box box;
    box.SetRect(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    box.SetBorder(c.border).SetBorderPadding(c.pad, c.pad, c.pad, c.pad);
    EXPECT_EQ(box.GetInnerRect(), c.inner) << c.rect.width << "x" << c.rect.height;
  }
}

TEST(BoxTest, InRectCoversExactlyTheRectangle) {
  Box box;
  box.SetRect(2, 3, 4, 2);
  // The covered area is half-open: x 2 with width 4 covers columns 2 to 5, and y 3 with height 2
  // covers rows 3 and 4, so (6,4) and (5,5) fall just outside.
  EXPECT_TRUE(box.InRect(2, 3));
  EXPECT_TRUE(box.InRect(5, 4));
  EXPECT_FALSE(box.InRect(6, 4));
  EXPECT_FALSE(box.InRect(5, 5));
  EXPECT_FALSE(box.InRect(1, 3));
}

TEST(BoxTest, DrawsBackgroundAndBorderWithFocusGlyphsOnlyWhenFocused) {
  term::MemoryScreen screen(6, 4);
  Box box;
  box.SetRect(1, 0, 4, 3);
  box.SetBorder(true).SetBackgroundColor(term::kNavy);

  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{" ┌──┐ ", " │  │ ", " └──┘ ", "      "}));
  // Inside the border the cell carries only the background colour, and the border cell at (1,0)
  // gets the same background through the border style.
  const term::CellContent inside = screen.GetContent(2, 1);
  EXPECT_EQ(inside.style, term::Style().WithBackground(term::kNavy));
  EXPECT_EQ(screen.GetContent(1, 0).style.Background(), term::kNavy);
  EXPECT_EQ(screen.GetContent(0, 0).style, term::Style());  // outside untouched

  // The box needs no delegate to take the focus, so null is enough here; focusing switches the
  // border to double lines.
  box.Focus(nullptr);
  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{" ╔══╗ ", " ║  ║ ", " ╚══╝ ", "      "}));
  // Blurring returns to single lines, and the redraw fully overwrites the double-line glyphs from
  // the previous draw.
  box.Blur();
  box.Draw(screen);
  EXPECT_EQ(screen.RowText(0), " ┌──┐ ");
}

TEST(BoxTest, TooSmallForABorderDrawsOnlyBackgroundAndEmptyDrawsNothing) {
  term::MemoryScreen screen(4, 2);
  screen.Fill(U'x', term::Style());
  Box box;
  box.SetBorder(true).SetBackgroundColor(term::kNavy);

  // With height 1 there is no room for a top and a bottom line, so the box only fills its three
  // cells with the navy background, replacing the x's with blanks.
  box.SetRect(0, 0, 3, 1);
  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"   x", "xxxx"}));
  EXPECT_EQ(screen.GetContent(0, 0).style.Background(), term::kNavy);

  // Width 1 is likewise too narrow for a border: column 3 of both rows is blanked, joining the
  // blanks left on row 0 by the first draw.
  box.SetRect(3, 0, 1, 2);
  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"    ", "xxx "}));

  // The screen is refilled so that any cell a zero-width or negative-height box touched would
  // show; both draws must leave every x in place.
  screen.Fill(U'x', term::Style());
  box.SetRect(0, 0, 0, 2);
  box.Draw(screen);
  box.SetRect(0, 0, 4, -1);
  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"xxxx", "xxxx"}));
}

TEST(BoxTest, DontClearKeepsWhatIsBeneath) {
  term::MemoryScreen screen(4, 3);
  screen.Fill(U'x', term::Style());
  Box box;
  box.SetRect(0, 0, 4, 3);
  // Without clearing, the border is still drawn but the interior cells keep the x's already on the
  // screen.
  box.SetBorder(true).SetDontClear(true);
  box.Draw(screen);
  EXPECT_EQ(Rows(screen), (std::vector<std::string>{"┌──┐", "│xx│", "└──┘"}));
}

TEST(BoxTest, TitleIsAlignedAndEndsInEllipsisWhenCut) {
  struct Case {
    int width;
    const char* title;
    int align;
    const char* top;
  };
  // The title gets the width minus the two corners: at width 8 there are 6 cells, so "Search" fits
  // whole while "Playlist" keeps 5 characters plus the ellipsis, and at width 4 only "a…" fits in
  // 2 cells. Tags take no cell, so the red tag leaves the cut unchanged.
  const Case cases[] = {
      {10, "Hi", AlignLeft, "┌Hi──────┐"},
      {10, "Hi", AlignRight, "┌──────Hi┐"},
      {8, "Search", AlignLeft, "┌Search┐"},  // fills the area exactly: not cut
      {8, "Playlist", AlignLeft, "┌Playl…┐"},
      {8, "[red]Playlist", AlignLeft, "┌Playl…┐"},
      {4, "abc", AlignLeft, "┌a…┐"},
      {3, "abc", AlignLeft, "┌─┐"},  // too narrow for any title
      // Tags after the last character are not consumed, so the title counts as cut.
      {10, "Hi[red]", AlignLeft, "┌Hi─────…┐"},
  };
  for (const Case& c : cases) {
    term::MemoryScreen screen(c.width, 2);
    Box box;
    box.SetRect(0, 0, c.width, 2);
    box.SetBorder(true).SetTitle(c.title).SetTitleAlign(c.align);
    box.Draw(screen);
    EXPECT_EQ(screen.RowText(0), c.top) << c.title << " in " << c.width;
  }
}

TEST(BoxTest, EllipsisTakesTheColourOfTheCellItReplaces) {
  term::MemoryScreen screen(8, 2);
  Box box;
  box.SetRect(0, 0, 8, 2);
  box.SetBorder(true)
      .SetTitleAlign(AlignLeft)
      .SetTitleColor(term::kYellow)
      .SetTitle("Play[red]list");
  box.Draw(screen);
  // The title area is cells 1 to 6; cell 5 holds the first red letter of "list" and cell 6 the red
  // "i", which the ellipsis replaces. The ellipsis is therefore red, while the untagged "P" keeps
  // the yellow title colour.
  ASSERT_EQ(screen.RowText(0), "┌Playl…┐");
  EXPECT_EQ(screen.GetContent(6, 0).style.Foreground(), term::kRed);
  EXPECT_EQ(screen.GetContent(1, 0).style.Foreground(), term::kYellow);

  // With no tag the replaced cell has the title colour, so the ellipsis turns yellow.
  box.SetTitle("Playlists");
  box.Draw(screen);
  EXPECT_EQ(screen.GetContent(6, 0).style.Foreground(), term::kYellow);
}

TEST(BoxTest, DrawHookDrawsAfterTheBoxAndItsRectangleIsKeptUntilTheNextSetRect) {
  term::MemoryScreen screen(6, 3);
  Box box;
  box.SetRect(0, 0, 6, 3);
  box.SetBorder(true);
  std::vector<Rect> calls;
  // The hook receives the box's full rectangle, border included, and whatever it returns becomes
  // the inner rectangle.
  box.SetDrawFunc([&](term::Screen& s, int x, int y, int w, int h) {
    calls.push_back({x, y, w, h});
    s.SetContent(x, y, U'*', {}, term::Style());  // over the border: the hook comes last
    return Rect{2, 1, 3, 1};
  });

  box.Draw(screen);
  EXPECT_EQ(calls, (std::vector<Rect>{{0, 0, 6, 3}}));
  EXPECT_EQ(screen.RowText(0), "*────┐");
  EXPECT_EQ(box.GetInnerRect(), (Rect{2, 1, 3, 1}));

  // For width 5 with a border the computed rectangle is x 1 and width 5-2=3.
  box.SetRect(0, 0, 5, 3);  // forgets the hook's rectangle until the next draw
  EXPECT_EQ(box.GetInnerRect(), (Rect{1, 1, 3, 1}));

  box.SetDrawFunc(nullptr);
  // With the hook gone the draw computes the rectangle again; the third padding argument adds a
  // column on the left, giving x 0+1+1=2 and width 5-2-1=2.
  box.SetBorderPadding(0, 0, 1, 0);
  box.Draw(screen);
  EXPECT_EQ(box.GetInnerRect(), (Rect{2, 1, 2, 1}));
}

TEST(BoxTest, InputCaptureSeesEveryKeyFirstAndMaySwallowOrReplaceIt) {
  auto log = std::make_shared<std::vector<char>>();
  layout_test::Probe probe('p', log);
  // The capture runs before the probe's own handler: returning nothing swallows the key, and
  // returning a different event passes that event on instead. So "q" is lost and "j" arrives as
  // Down.
  probe.SetInputCapture([](const KeyEvent& event) -> std::optional<KeyEvent> {
    if (event.ch == 'q') return std::nullopt;
    if (event.ch == 'j') return KeyEvent{.key = Key::kDown};
    return event;
  });
  const widgets::InputHandlerFunc handler = probe.InputHandler();
  for (char32_t c : {U'q', U'j', U'x'}) handler(Rune(c), nullptr);
  EXPECT_EQ(probe.keys, (std::vector<KeyEvent>{KeyEvent{.key = Key::kDown}, Rune('x')}));

  // A bare box runs its capture and nothing else.
  Box box;
  std::vector<KeyEvent> seen;
  box.SetInputCapture([&](const KeyEvent& event) -> std::optional<KeyEvent> {
    seen.push_back(event);
    return event;
  });
  box.InputHandler()(Rune('a'), nullptr);
  EXPECT_EQ(seen, (std::vector<KeyEvent>{Rune('a')}));
  Box plain;
  // Without a capture or a handler, the call must return without touching anything.
  plain.InputHandler()(Rune('a'), nullptr);  // no capture, no handler: nothing happens
}

TEST(BoxTest, FocusHooksRunWithTheFlagSet) {
  Box box;
  std::vector<std::string> events;
  // Both hooks read the flag from inside: the focus hook runs after the flag is set and the blur
  // hook before it is cleared, so each records "set".
  box.SetFocusFunc([&] { events.push_back(box.HasFocus() ? "focus:set" : "focus:clear"); });
  box.SetBlurFunc([&] { events.push_back(box.HasFocus() ? "blur:set" : "blur:clear"); });
  box.Focus(nullptr);
  EXPECT_TRUE(box.HasFocus());
  box.Blur();
  EXPECT_FALSE(box.HasFocus());
  EXPECT_EQ(events, (std::vector<std::string>{"focus:set", "blur:set"}));
}

}  // namespace
