/*
 * Runs the application probe under a pseudo-terminal and checks what it drew, how it exited and
 * which terminal modes it left behind. Each test starts a fresh probe and drives it by typing, by
 * resizing or with a bad TERM. It then waits for text on the emulated screen, or for the exit,
 * before checking the alternate screen, the cursor and the input modes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>

#include "support/pty_terminal.h"

namespace widgets {
namespace {

using testsupport::PtyOptions;
using testsupport::PtyTerminal;
namespace keys = testsupport::keys;

// Raw here means that canonical input and echo are both off; the probe's application must clear
// both while it runs.
bool Raw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

bool Contains(const PtyTerminal& terminal, const std::string& text) {
  return terminal.Text().find(text) != std::string::npos;
}

// Main screen, cursor shown, cooked modes: the terminal as the user had it.
void ExpectRestored(const PtyTerminal& terminal) {
  EXPECT_FALSE(terminal.Screen().AltScreen());
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_FALSE(Raw(terminal.Modes()));
}

TEST(ApplicationInTerminal, DrawsTakesKeysRedrawsOnResizeAndStopsOnCtrlC) {
  PtyTerminal terminal(APPLICATION_PROBE, PtyOptions{.cols = 60, .rows = 12});
  ASSERT_TRUE(terminal.WaitForText("app 60x12")) << terminal.Text();
  // The other task's three redraws, the first asked for before the loop ran.
  ASSERT_TRUE(terminal.WaitForText("ticks 3")) << terminal.Text();
  EXPECT_TRUE(terminal.Screen().AltScreen());
  EXPECT_TRUE(Raw(terminal.Modes()));

  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText("key 1: Rune[x]")) << terminal.Text();
  terminal.Type(keys::kUp);
  ASSERT_TRUE(terminal.WaitForText("key 2: Up")) << terminal.Text();

  terminal.Resize(72, 16);
  ASSERT_TRUE(terminal.WaitForText("app 72x16")) << terminal.Text();

  // Ctrl-C must end Run cleanly, with exit code 0, and the root must not count it, so the probe
  // reports two keys.
  terminal.Type(keys::Ctrl('c'));
  ASSERT_TRUE(terminal.WaitExit());
  EXPECT_EQ(terminal.ExitCode(), 0) << terminal.Text();
  // Ctrl-C never reached the root.
  EXPECT_TRUE(Contains(terminal, "run ok after 2 keys\nmodes restored")) << terminal.Text();
  ExpectRestored(terminal);
}

TEST(ApplicationInTerminal, AFaultInAHandlerRestoresTheTerminalBeforeEndingTheProgram) {
  PtyTerminal terminal(APPLICATION_PROBE);
  ASSERT_TRUE(terminal.WaitForText("ticks 3")) << terminal.Text();
  terminal.Type("t");
  ASSERT_TRUE(terminal.WaitExit());
  // The probe's terminate handler calls abort, so the exit shows as SIGABRT; its printed line
  // tells whether the modes were already back when terminate ran.
  EXPECT_EQ(terminal.TermSignal(), SIGABRT);
  // Restored by the application on the exception's way out, not by the signal.
  EXPECT_TRUE(Contains(terminal, "terminate: modes restored")) << terminal.Text();
  ExpectRestored(terminal);
}

TEST(ApplicationInTerminal, RunReturnsTheErrorWhenTheTerminalIsUnknown) {
  PtyOptions options;
  // An unknown TERM makes Run fail before anything is drawn, and the probe then leaves through
  // _Exit with code 3.
  options.env["TERM"] = "nalvo-no-such-terminal";
  PtyTerminal terminal(APPLICATION_PROBE, options);
  ASSERT_TRUE(terminal.WaitExit());
  EXPECT_EQ(terminal.ExitCode(), 3);
  EXPECT_TRUE(Contains(terminal, "run failed: ")) << terminal.Text();
  EXPECT_TRUE(Contains(terminal, "unknown terminal type")) << terminal.Text();
  EXPECT_TRUE(Contains(terminal, "modes unchanged")) << terminal.Text();
  // Any escape byte would mean the alternate screen or a draw had been sent.
  EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos);  // nothing was drawn
}

}  // namespace
}  // namespace widgets
