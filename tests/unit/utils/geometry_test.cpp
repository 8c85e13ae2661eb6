/*
 * Tests the window-size queries against a pseudo-terminal given its size when opened, and against
 * /dev/null, which has none. GetWidth and GetFontWidth read standard input, so those cases run in
 * death-test children that redirect it first, leaving the runner's own input alone.
 */
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/unique_fd.h"
#include "utils/geometry.h"

namespace {

TEST(Geometry, ReadsTheWindowSizeOfATerminal) {
  int master = -1, slave = -1;
  struct ::winsize ws {};
  ws.ws_row = 50;
  ws.ws_col = 200;
  ws.ws_xpixel = 1600;
  ws.ws_ypixel = 1000;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  core::UniqueFd m(master), s(slave);

  auto size = utils::QueryWindowSize(s.Get());
  ASSERT_TRUE(size) << size.error().message;
  EXPECT_EQ(size->Row, 50);
  EXPECT_EQ(size->Col, 200);
  EXPECT_EQ(size->Xpixel, 1600);
  EXPECT_EQ(size->Ypixel, 1000);
}

TEST(Geometry, NotATerminalIsAnError) {
  core::UniqueFd devNull(::open("/dev/null", O_RDONLY));
  auto size = utils::QueryWindowSize(devNull.Get());
  ASSERT_FALSE(size);
  EXPECT_FALSE(size.error().message.empty());
}

// GetWidth stops the program when standard input is not a terminal: the registered
// restore runs first, then the system's error text, then a non-zero exit.
void GetWidthOnDevNull() {
  core::UniqueFd devNull(::open("/dev/null", O_RDONLY));
  ::dup2(devNull.Get(), STDIN_FILENO);
  utils::SetTerminalRestorer([] { (void)!::write(STDERR_FILENO, "restored\n", 9); });
  utils::GetWidth();
}

TEST(GeometryDeathTest, GetWidthWithoutTerminalExits) {
  // The pattern is matched against standard error, so the restorer's line must come before the
  // ioctl error text.
  EXPECT_EXIT(GetWidthOnDevNull(), testing::ExitedWithCode(1), "restored\n.*Inappropriate ioctl");
}

void FontWidthOfPty() {
  int master = -1, slave = -1;
  struct ::winsize ws {};
  ws.ws_row = 40;
  ws.ws_col = 100;
  ws.ws_xpixel = 900;
  ws.ws_ypixel = 800;
  // Exit code 3 marks a failed openpty and 2 a wrong result, so the parent's check for 0 catches
  // either.
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::_Exit(3);
  ::dup2(slave, STDIN_FILENO);
  // 900 pixels over 100 columns gives 9; 800 pixels over 40 rows gives 20.
  auto [w, h] = utils::GetFontWidth();
  std::_Exit(w == 9.0f && h == 20.0f ? 0 : 2);
}

TEST(GeometryDeathTest, FontWidthDividesPixelsByCells) {
  EXPECT_EXIT(FontWidthOfPty(), testing::ExitedWithCode(0), "");
}

}  // namespace
