/*
 * Tests MemoryScreen: cells written inside its size are stored with their combining marks, style
 * and width, while writes outside are dropped. They also cover Fill and Clear, Resize keeping
 * cells in range and queuing a ResizeEvent, PollEvent returning nothing once Fini runs, and an
 * Init made to fail.
 */
#include "term/memory_screen.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace term {
namespace {

TEST(MemoryScreen, CellsInsideAreKeptAndOutsideIgnored) {
  MemoryScreen screen(6, 2);
  const Style red = Style().WithForeground(kRed).WithBold();
  const char32_t acute[] = {U'\u0301'};
  screen.SetContent(0, 0, U'e', acute, red);
  screen.SetContent(1, 0, U'日', {}, Style());
  // Valid columns are 0–5 and rows 0–1, so x = -1, x = 6 and y = 2 are each one step outside and
  // must leave no mark.
  screen.SetContent(-1, 0, U'x', {}, red);
  screen.SetContent(6, 1, U'x', {}, red);
  screen.SetContent(0, 2, U'x', {}, red);

  EXPECT_EQ(screen.GetContent(0, 0), (CellContent{U'e', U"\u0301", red, 1}));
  EXPECT_EQ(screen.GetContent(1, 0).width, 2);
  EXPECT_EQ(screen.GetContent(6, 1), CellContent{});
  EXPECT_EQ(screen.GetContent(0, -1), CellContent{});
  EXPECT_EQ(screen.RowText(0), "e\u0301日   ");

  screen.Fill(U'.', red);
  EXPECT_EQ(screen.RowText(1), "......");
  EXPECT_EQ(screen.GetContent(5, 1).style, red);
  screen.Clear();
  EXPECT_EQ(screen.GetContent(5, 1), CellContent{});
}

TEST(MemoryScreen, ResizeKeepsCellsAndIsReported) {
  MemoryScreen screen(4, 2);
  screen.SetContent(1, 1, U'k', {}, Style());
  // Column 1 still fits in the new width of 3, so 'k' at (1,1) survives the shrink.
  screen.Resize(3, 5);
  EXPECT_EQ(screen.Size(), (ScreenSize{3, 5}));
  EXPECT_EQ(screen.GetContent(1, 1).main, U'k');
  EXPECT_EQ(screen.PollEvent(), Event(ResizeEvent{3, 5}));
}

TEST(MemoryScreen, PollEventEndsWhenTheScreenIsFinalised) {
  MemoryScreen screen;
  ASSERT_TRUE(screen.Init());
  std::promise<void> firstTaken;
  // A polling thread, as the application runs one: it reads until nothing comes back.
  auto polled = std::async(std::launch::async, [&] {
    std::vector<Event> events;
    while (auto event = screen.PollEvent()) {
      events.push_back(*event);
      // Waiting for both keys before Fini makes Fini reach a poller that may already be blocked.
      if (events.size() == 2) firstTaken.set_value();
    }
    return events;
  });
  screen.PostKey(Key::kRune, U'a');
  screen.PostKey(Key::kCtrlC, 3, ModMask::kCtrl);
  firstTaken.get_future().wait();
  // The thread is now waiting (or about to) for a third event that never comes.
  screen.Fini();
  EXPECT_EQ(polled.get(), (std::vector<Event>{KeyEvent{Key::kRune, U'a', ModMask::kNone},
                                              KeyEvent{Key::kCtrlC, 3, ModMask::kCtrl}}));
  // Once finalised, PollEvent stays empty even for keys posted afterwards.
  EXPECT_FALSE(screen.PollEvent());
  screen.PostKey(Key::kEnter, 13);
  EXPECT_FALSE(screen.PollEvent());
}

TEST(MemoryScreen, InitCanBeMadeToFail) {
  MemoryScreen screen;
  screen.FailInit("no terminal");
  const auto started = screen.Init();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "no terminal");
}

}  // namespace
}  // namespace term
