#include "term/terminal_screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/unique_fd.h"
#include "support/pty_terminal.h"
#include "support/temp_dir.h"

namespace term {
namespace {

using testsupport::PtyOptions;
using testsupport::PtyTerminal;
namespace keys = testsupport::keys;

bool Raw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

// The synchronized-update brackets in `output`, in order: "h" for each start, "l" for each end.
std::string Brackets(std::string_view output) {
  constexpr std::string_view kMode = "\x1b[?2026";
  std::string marks;
  for (auto at = output.find(kMode); at != std::string_view::npos; at = output.find(kMode, at + 1))
    marks.push_back(output[at + kMode.size()]);
  return marks;
}

TEST(TerminalScreen, InitFailsOnAnUnknownTerminalAndTouchesNothing) {
  struct Case {
    std::optional<std::string> term;
    std::string message;
  };
  for (const Case& c : {Case{"nalvo-no-such-terminal", "unknown terminal type"},
                        Case{std::nullopt, "TERM is not set"}, Case{"dumb", "cannot move"}}) {
    PtyOptions options;
    options.env["TERM"] = c.term;
    PtyTerminal terminal(TERM_PROBE, options);
    ASSERT_TRUE(terminal.WaitExit()) << c.message;
    EXPECT_EQ(terminal.ExitCode(), 3);
    EXPECT_NE(terminal.Text().find(c.message), std::string::npos) << terminal.Text();
    EXPECT_NE(terminal.Text().find("modes unchanged"), std::string::npos) << terminal.Text();
    // Not one control sequence reached the terminal: only the probe's own message.
    EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos);
  }
}

TEST(TerminalScreen, InitFailsWithoutAControllingTerminal) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  core::UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A new session has no controlling terminal, like a program started from a service.
    ::setsid();
    TerminalScreen screen;
    const auto started = screen.Init();
    const std::string message = started ? "started" : started.error().message;
    [[maybe_unused]] auto n = ::write(writeEnd.Get(), message.data(), message.size());
    ::_exit(started ? 1 : 0);
  }
  writeEnd.Reset();
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;)
    message.append(buffer, n);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(message.find("no controlling terminal"), std::string::npos) << message;
}

TEST(TerminalScreen, TakesTheTerminalOverAndGivesItBack) {
  PtyTerminal terminal(TERM_PROBE, PtyOptions{.cols = 60, .rows = 20});
  ASSERT_TRUE(terminal.WaitForText("ready 60x20")) << terminal.Text();
  EXPECT_TRUE(terminal.Screen().AltScreen());
  EXPECT_FALSE(terminal.Screen().CursorVisible());
  EXPECT_TRUE(Raw(terminal.Modes()));
  const auto ready = terminal.Cell(0, 0);
  EXPECT_EQ(ready.foreground, kGreen);
  EXPECT_TRUE(ready.bold);
  const auto wide = terminal.Cell(0, 3);
  EXPECT_EQ(wide.text, "日");
  EXPECT_EQ(wide.width, 2);
  EXPECT_EQ(wide.background, Color::Palette(NearestPaletteColor(GetColor("#102030"), 256).Index()));

  // Fini from the main thread ends the probe's polling thread, and the terminal is as
  // it was: main screen, cursor shown, the original modes.
  terminal.Type("q");
  ASSERT_TRUE(terminal.WaitExit());
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_FALSE(terminal.Screen().AltScreen());
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_NE(terminal.Text().find("quit\nmodes restored\nbye"), std::string::npos)
      << terminal.Text();
}

// Each frame that writes anything is one synchronized update, with the whole frame inside;
// a frame that changes nothing writes nothing at all; and the way out ends an update, in case
// a frame was cut short.
TEST(TerminalScreen, EachFrameIsOneSynchronizedUpdate) {
  PtyTerminal terminal(TERM_PROBE);
  ASSERT_TRUE(terminal.WaitForText("ready 80x24")) << terminal.Text();
  terminal.Type("u");  // the same frame again
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText("key 1: Rune[x]")) << terminal.Text();
  // Two frames, the first whole before its end and the one for "x" after it; "u" wrote
  // nothing, and nothing follows the last frame's end.
  const std::string& out = terminal.Output();
  ASSERT_EQ(Brackets(out), "hlhl");
  const auto firstEnd = out.find("\x1b[?2026l");
  EXPECT_LT(out.find("ready 80x24"), firstEnd);
  EXPECT_GT(out.find("Rune[x]"), firstEnd);
  EXPECT_TRUE(out.ends_with("\x1b[?2026l"));

  terminal.Type("q");
  ASSERT_TRUE(terminal.WaitExit());
  EXPECT_EQ(Brackets(terminal.Output()), "hlhll");
}

TEST(TerminalScreen, KeysArriveDecoded) {
  PtyTerminal terminal(TERM_PROBE);
  ASSERT_TRUE(terminal.WaitForText("ready 80x24"));
  struct Case {
    std::string bytes;
    std::string name;
  };
  const Case cases[] = {
      {"x", "Rune[x]"},
      {"\xc3\xa9", "Rune[é]"},
      {keys::Ctrl('c'), "Ctrl+C"},
      {std::string(keys::kEnter), "Enter"},
      {std::string(keys::kBackspace), "Backspace2"},
      {"\x1b[1;5A", "Ctrl+Up"},
      {std::string(keys::kPageDown), "PgDn"},
      {"\x1b[15~", "F5"},
      {keys::Alt("x"), "Alt+Rune[x]"},
      {std::string(keys::kEscape), "Esc"},  // alone: recognised after the short wait
      {"\x1b[99~"
       "y",
       "Rune[y]"},  // an unknown sequence leaves no trace
  };
  int count = 0;
  for (const Case& c : cases) {
    terminal.Type(c.bytes);
    const std::string expected = "key " + std::to_string(++count) + ": " + c.name;
    ASSERT_TRUE(terminal.WaitForText(expected)) << expected << "\n" << terminal.Text();
  }
}

TEST(TerminalScreen, ReportsResizesAndRedrawsAtTheNewSize) {
  PtyTerminal terminal(TERM_PROBE, PtyOptions{.cols = 40, .rows = 10});
  ASSERT_TRUE(terminal.WaitForText("ready 40x10"));
  terminal.Resize(70, 15);
  ASSERT_TRUE(terminal.WaitForText("size 70x15")) << terminal.Text();
  EXPECT_TRUE(terminal.WaitForText("ready 70x15"));
  EXPECT_EQ(terminal.Row(0).substr(0, 11), "ready 70x15");
}

TEST(TerminalScreen, FatalSignalsRestoreTheTerminal) {
  struct Case {
    std::string what;
    std::function<void(PtyTerminal&)> kill;
    int signo;
  };
  const Case cases[] = {
      {"SIGTERM", [](PtyTerminal& t) { t.Signal(SIGTERM); }, SIGTERM},
      {"SIGHUP", [](PtyTerminal& t) { t.Signal(SIGHUP); }, SIGHUP},
      {"abort", [](PtyTerminal& t) { t.Type("a"); }, SIGABRT},
      {"SIGSEGV", [](PtyTerminal& t) { t.Type("s"); }, SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyTerminal terminal(TERM_PROBE);
    ASSERT_TRUE(terminal.WaitForText("ready"));
    ASSERT_TRUE(terminal.Screen().AltScreen());
    c.kill(terminal);
    ASSERT_TRUE(terminal.WaitExit());
    // The process still dies of its signal; an address sanitizer reports a SIGSEGV itself
    // and then exits, or aborts when told to.
    if (c.signo == SIGSEGV) {
      EXPECT_TRUE(terminal.TermSignal() == SIGSEGV || terminal.TermSignal() == SIGABRT ||
                  terminal.ExitCode() > 0);
    } else {
      EXPECT_EQ(terminal.TermSignal(), c.signo);
    }
    EXPECT_FALSE(terminal.Screen().AltScreen());
    EXPECT_TRUE(terminal.Screen().CursorVisible());
    EXPECT_FALSE(Raw(terminal.Modes()));
    // The first frame, then the restore's end of an update that might have been open.
    EXPECT_EQ(Brackets(terminal.Output()), "hll");
  }
}

TEST(TerminalScreen, AClosedTerminalIsAnErrorEvent) {
  testsupport::TempDir dir;
  const auto report = dir.Path() / "report";
  // With SIGHUP ignored (nohup) the program lives on and learns of the hang-up by reading.
  PtyTerminal terminal(TERM_PROBE,
                       PtyOptions{.args = {"--ignore-hup", "--report=" + report.string()}});
  ASSERT_TRUE(terminal.WaitForText("ready"));
  terminal.HangUp();
  ASSERT_TRUE(terminal.WaitExit());
  EXPECT_EQ(terminal.ExitCode(), 0);
  std::ifstream file(report);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str().substr(0, 7), "error: ") << content.str();
}

}  // namespace
}  // namespace term
