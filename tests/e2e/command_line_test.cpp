// The command line: "--help" and "--version" answer on standard output and end with status 0,
// any other argument gives the usage on standard error and status 2, and none of them reads a
// configuration, touches the terminal or talks to the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/key_map.h"
#include "config/key_words.h"
#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_process.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

testsupport::RunOptions WithArgs(std::vector<std::string> args) {
  testsupport::RunOptions options;
  options.args = std::move(args);
  return options;
}

constexpr std::string_view kUsageStart = "Usage: nalvo [-h | --help | --version]\n";

// A home whose configuration points at a listening server, where a normal start connects at
// once; and the same without mpd.conf, where it would stop with "No Config File for mpd Found".
TEST(CommandLine, AnswersBeforeAnyConfigurationOrServer) {
  testsupport::FakeMpd mpd;
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);

  const struct {
    std::vector<std::string> args;
    int exitCode;
    bool usageOnOut;  // else on standard error
  } cases[] = {
      {{"--help"}, 0, true},
      {{"--version"}, 0, false},
      {{"-h"}, 0, true},
      {{"-x"}, 2, false},
      {{"--helpx"}, 2, false},
      {{""}, 2, false},
      {{"--help", "--version"}, 2, false},
      {{"--version", "extra"}, 2, false},
  };
  for (const bool withMpdConf : {true, false}) {
    if (!withMpdConf) home.RemoveMpdConf();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mpd.conf " << withMpdConf << ", " << c.args.size()
                                      << " args, first \"" << c.args[0] << "\"");
      const testsupport::ProcessResult run = testsupport::RunNalvo(home, WithArgs(c.args));
      ASSERT_TRUE(run.Exited());
      EXPECT_EQ(run.exitCode, c.exitCode);
      if (c.exitCode == 0 && c.args[0] == "--version") {
        EXPECT_EQ(run.out, "nalvo " NALVO_VERSION "\n");
        EXPECT_EQ(run.err, "");
      } else if (c.usageOnOut) {
        EXPECT_TRUE(run.out.starts_with(kUsageStart)) << run.out;
        EXPECT_EQ(run.err, "");
      } else {
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("nalvo: unknown argument\n" + std::string(kUsageStart)))
            << run.err;
      }
    }
  }
  EXPECT_EQ(mpd.ConnectionCount(), 0u);
}

// The usage lists every built-in key with what it does in words, never a command's name, and
// the keys that run no command (moving, the search bar, the mouse); it says what is read.
TEST(CommandLine, HelpDescribesTheKeysInWordsAndWhatIsRead) {
  testsupport::NalvoHome home;
  const testsupport::ProcessResult run = testsupport::RunNalvo(home, WithArgs({"--help"}));
  for (const config::KeyWords& entry : config::KEY_WORDS) {
    EXPECT_NE(run.out.find(entry.words), std::string::npos) << entry.words;
    // One-word names ("stop", "quit") are plain words the descriptions may use.
    if (std::ranges::any_of(entry.command, [](char c) { return c >= 'A' && c <= 'Z'; })) {
      EXPECT_EQ(run.out.find(entry.command), std::string::npos) << entry.command;
    }
  }
  for (const char* line : {"\nPlayback:\n  p                   play or pause\n",
                           "\n  l, Enter            open the selected folder",
                           "\nMoving around:\n  j, Down             select the next row\n",
                           "\n  ?                   search artists, albums", "\nMouse:\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  for (const char* read : {"~/.config/nalvo/config.<ext>", "~/.config/mpd/mpd.conf", "MPD_HOST",
                           "MPD_PORT", "nalvo.toml.example"})
    EXPECT_NE(run.out.find(read), std::string::npos) << read;
}

// In a terminal: the text comes out as it is, with not one escape sequence, and the terminal's
// modes are left alone.
TEST(CommandLine, LeavesTheTerminalAlone) {
  for (const char* arg : {"--help", "--version", "--bogus"}) {
    SCOPED_TRACE(arg);
    testsupport::NalvoHome home;
    auto nalvo = testsupport::StartNalvo(home, {.args = {arg}});
    ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
    EXPECT_EQ(nalvo->ExitCode(), std::string_view(arg) == "--bogus" ? 2 : 0);
    EXPECT_EQ(nalvo->Output().find('\x1b'), std::string::npos) << nalvo->Output();
    EXPECT_NE(nalvo->Text().find("nalvo"), std::string::npos) << nalvo->Text();
    ExpectRestored(*nalvo);
  }
}

}  // namespace
}  // namespace e2e
