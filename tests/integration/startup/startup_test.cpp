// Start-up as the user meets it: the real binary with its own home directory, against a
// scripted server, reading what it printed, how it ended and what the server received.

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"
#include "support/fake_mpd.h"
#include "support/held_reply.h"
#include "support/nalvo_process.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeMpd;
using testsupport::NalvoHome;
using testsupport::RunNalvo;

const std::string kRed = "\x1b[31m";
const std::string kGreen = "\x1b[32m";
const std::string kReset = "\x1b[0m";
const std::string kPortHint =
    kGreen + "Make Sure You Mention the Correct MPD Port in the config file.\n" + kReset;

std::string Red(const std::string& line) {
  return kRed + line + "\n" + kReset;
}

NalvoHome HomeFor(const std::string& config) {
  NalvoHome home;
  home.WriteMpdConf("music_directory\t\"/srv/music\"\n");
  home.WriteConfig("toml", config);
  return home;
}

std::string TcpConfig(std::uint16_t port) {
  return "network_type = \"tcp\"\nnetwork_address = \"127.0.0.1\"\nmpd_port = " +
         std::to_string(port) + "\n";
}

// A loopback port nobody listens on.
std::uint16_t UnusedPort() {
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);  // closed again when fd goes: nothing listens there
}

void ScriptHealthyServer(FakeMpd& mpd) {
  mpd.OnCommand("listallinfo",
                "directory: a\nLast-Modified: 2024-01-01T00:00:00Z\n"
                "file: a/x.mp3\nTitle: X\nfile: s.flac\n");
  mpd.OnCommand("status", "volume: -1\nrepeat: 0\nrandom: 1\nstate: stop\n");
  mpd.OnCommand("currentsong", "");
}

// Start-up goes all the way to the screen, which needs a terminal: without one the program
// says why, prints none of the start-up failure lines, exits non-zero and still says
// goodbye to the server. The library is listed only beside a screen that came up.
TEST(Startup, WithoutATerminalStopsAtTheScreenAndCloses) {
  FakeMpd mpd;
  ScriptHealthyServer(mpd);
  auto home = HomeFor(TcpConfig(mpd.Port()));
  auto result = RunNalvo(home);
  ASSERT_TRUE(result.Exited()) << result.err;
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
  ASSERT_TRUE(mpd.WaitForReceived("close"));
  // First of all the server is told which tags to send.
  EXPECT_EQ(mpd.Received(),
            (std::vector<std::string>{"tagtypes \"clear\"",
                                      "tagtypes \"enable\" \"Artist\" \"Album\" \"Title\" "
                                      "\"Track\" \"Disc\"",
                                      "currentsong", "status", "playlistinfo", "close"}));
}

// Runs nalvo in a terminal against `mpd` until `line` has been received, then quits it.
void RunUntilReceived(FakeMpd& mpd, const NalvoHome& home, std::string_view line) {
  auto nalvo = testsupport::StartNalvo(home);
  EXPECT_TRUE(mpd.WaitForReceived(line)) << nalvo->Text();
  EXPECT_TRUE(nalvo->Running()) << "no start-up failure: " << nalvo->Text();
  nalvo->Type(testsupport::keys::Ctrl('c'));
  EXPECT_TRUE(nalvo->WaitExit());
}

std::size_t CountOf(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [prefix](const std::string& l) { return l.starts_with(prefix); }));
}

// The library is asked for whole unless the server's song count says its output buffer (as
// its configuration file sets it) would refuse that; then it comes in windows at once.
TEST(Startup, ALibraryTooLargeForTheServersBufferIsAskedInWindows) {
  struct Case {
    const char* name;
    const char* songs;
    const char* mpdConf;
    const char* firstAsked;
  };
  const Case cases[] = {
      {"small library", "songs: 20000\n", "", "listallinfo \"/\""},
      {"too large for the default buffer", "songs: 100000\n", "",
       "find \"(base \\\"\\\")\" \"window\" \"0:16384\""},
      {"a buffer made large enough", "songs: 100000\n", "max_output_buffer_size \"262144\"\n",
       "listallinfo \"/\""},
      {"no song count", "", "", "listallinfo \"/\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd mpd;
    ScriptHealthyServer(mpd);
    mpd.OnCommand("stats", c.songs);
    NalvoHome home;
    home.WriteMpdConf(std::string("music_directory\t\"/srv/music\"\n") + c.mpdConf);
    home.WriteConfig("toml", TcpConfig(mpd.Port()));
    RunUntilReceived(mpd, home, c.firstAsked);
    // Windows at once: the whole listing is never asked for; else no window is needed.
    const bool windows = std::string_view(c.firstAsked).starts_with("find");
    EXPECT_EQ(CountOf(mpd.Received(), "listallinfo"), windows ? 0u : 1u);
    EXPECT_EQ(CountOf(mpd.Received(), "find"), windows ? 1u : 0u);
  }
}

// The change watcher's first news at every start is "*" (anything may have changed while it
// was not listening): the queue read just before it is not read again for it while the
// database is the one listed.
TEST(Startup, TheQueueIsReadOnceAsTheChangeWatcherStarts) {
  FakeMpd mpd;
  ScriptHealthyServer(mpd);
  mpd.OnCommand("status",
                "volume: -1\nrepeat: 0\nrandom: 1\nstate: stop\nplaylist: 7\n"
                "playlistlength: 1\n");
  mpd.OnCommand("stats", "songs: 2\ndb_update: 1000\n");
  mpd.OnCommand("playlistinfo", "file: s.flac\nTitle: S\nPos: 0\nId: 1\n");
  testsupport::HeldReply idle(mpd, "idle", "");
  const NalvoHome home = HomeFor(TcpConfig(mpd.Port()));
  auto nalvo = testsupport::StartNalvo(home);
  ASSERT_TRUE(mpd.WaitForReceived("idle")) << nalvo->Text();
  // The news went out before "idle": its frame is due before the key's, or is the key's.
  // Playing the first song makes that frame ask the player's state after "play"; a key typed
  // once it has is handled after that frame, whose requests all come before the key's.
  nalvo->Type("l");
  const auto drawn = [&mpd] {
    const std::vector<std::string> lines = mpd.Received();
    return std::find(std::find(lines.begin(), lines.end(), "play 0"), lines.end(), "status") !=
           lines.end();
  };
  ASSERT_TRUE(nalvo->WaitUntil(drawn)) << testing::PrintToString(mpd.Received());
  nalvo->Type("2");
  ASSERT_TRUE(mpd.WaitForReceived("listallinfo \"s.flac\"")) << nalvo->Text();
  EXPECT_EQ(CountOf(mpd.Received(), "playlistinfo"), 1u) << testing::PrintToString(mpd.Received());
  nalvo->Type(testsupport::keys::Ctrl('c'));
  EXPECT_TRUE(nalvo->WaitExit());
}

// A server that does not run the library listing (as Mopidy by default) is read folder by
// folder, and start-up goes on as with the listing.
TEST(Startup, AServerWithoutTheListingIsReadFolderByFolder) {
  FakeMpd mpd;
  ScriptHealthyServer(mpd);
  mpd.OnCommand("listallinfo", FakeMpd::Ack(5, "unknown command \"listallinfo\""));
  mpd.OnCommand("lsinfo \"\"", "directory: a\nLast-Modified: 2024-01-01T00:00:00Z\nfile: s.flac\n");
  mpd.OnCommand("lsinfo \"a\"", "file: a/x.mp3\nTitle: X\n");
  RunUntilReceived(mpd, HomeFor(TcpConfig(mpd.Port())), "lsinfo \"a\"");
  const auto received = mpd.Received();
  const auto listing = std::find(received.begin(), received.end(), "listallinfo \"/\"");
  ASSERT_NE(listing, received.end());
  const auto top = std::find(listing, received.end(), "lsinfo \"\"");
  EXPECT_NE(std::find(top, received.end(), "lsinfo \"a\""), received.end());
}

// Each failing step prints its lines and exits non-zero; once the connection is open the
// server sees "close" before the program ends, unless the server itself hung up.
TEST(Startup, FailuresPrintTheirLinesAndExitNonZero) {
  struct Case {
    const char* name;
    std::function<void(FakeMpd&)> script;
    std::string want;
    bool wantClose;
  };
  const Case cases[] = {
      {"wrong greeting", nullptr, Red("Could Not Connect to MPD Server") + kPortHint, false},
      {"status refused",
       [](FakeMpd& m) {
         ScriptHealthyServer(m);
         m.OnCommand("status", FakeMpd::Ack(4, "you don't have permission"));
       },
       Red("Could Not Get the MPD Status"), true},
      {"connection dropped at the status",
       [](FakeMpd& m) {
         ScriptHealthyServer(m);
         // Also when the status is asked once more, on a new connection.
         m.OnCommand("status", FakeMpd::Drop());
       },
       Red("Could Not Get the MPD Status"), false},
      {"current song refused",
       [](FakeMpd& m) {
         ScriptHealthyServer(m);
         m.OnCommand("currentsong", FakeMpd::Ack(4, "you don't have permission"));
       },
       Red("Could Not Retrieve the Current Song"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd::Options options;
    if (!c.script) options.greeting = "HELLO 1.0";
    FakeMpd mpd(options);
    if (c.script) c.script(mpd);
    auto home = HomeFor(TcpConfig(mpd.Port()));
    auto result = RunNalvo(home);
    ASSERT_TRUE(result.Exited());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, c.want);
    EXPECT_FALSE(result.err.empty()) << "the failure's own text follows the lines";
    if (c.wantClose) {
      // The fake reads the last line on its own thread, maybe after the program ended.
      ASSERT_TRUE(mpd.WaitForReceived("close"));
      EXPECT_EQ(mpd.Received().back(), "close");
    } else {
      const auto received = mpd.Received();
      EXPECT_EQ(std::count(received.begin(), received.end(), "close"), 0);
    }
  }
}

// What the server says comes after the lines as the server said it, but a terminal acts on
// none of it: no clipboard write, no title, no cleared screen.
TEST(Startup, TheServersTextReachesTheConsoleHarmless) {
  FakeMpd mpd;
  ScriptHealthyServer(mpd);
  mpd.OnCommand("status", FakeMpd::Ack(4,
                                       "\x1b]52;c;aGk=\x07\x1b]0;owned\x07\x1b[2J\x9b"
                                       "2J"));
  auto result = RunNalvo(HomeFor(TcpConfig(mpd.Port())));
  ASSERT_TRUE(result.Exited());
  EXPECT_EQ(result.out, Red("Could Not Get the MPD Status"));
  EXPECT_NE(result.err.find("^[]52;c;aGk=^G^[]0;owned^G^[[2J"), std::string::npos) << result.err;
  for (const char control : {'\x1b', '\x07', '\x9b'})
    EXPECT_EQ(result.err.find(control), std::string::npos) << static_cast<int>(control);
}

TEST(Startup, AddressProblemsAreConnectionFailures) {
  struct Case {
    const char* name;
    std::string config;
  };
  const Case cases[] = {
      {"nobody listens", TcpConfig(UnusedPort())},
      {"tcp without a port", "network_type = \"tcp\"\nnetwork_address = \"127.0.0.1\"\n"},
      {"unknown network type", "network_type = \"carrier-pigeon\"\nmpd_port = \"6600\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = RunNalvo(HomeFor(c.config));
    ASSERT_TRUE(result.Exited());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, Red("Could Not Connect to MPD Server") + kPortHint);
  }
}

// The password goes out first of all, before the tag limits, to the server it belongs to:
// MPD_HOST's to MPD_HOST's server, and never to the one the file names instead.
TEST(Startup, ThePasswordGoesFirstAndOnlyWhereItBelongs) {
  struct Case {
    const char* name;
    bool fileNamesTheServer;
    std::vector<std::string> login;
  };
  const Case cases[] = {
      {"MPD_HOST names the server", false, {"password \"s3cret\""}},
      {"the file names the server", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd mpd;
    ScriptHealthyServer(mpd);
    testsupport::RunOptions options;
    options.env = {{"MPD_HOST", "s3cret@127.0.0.1"}, {"MPD_PORT", std::to_string(mpd.Port())}};
    auto result = RunNalvo(
        HomeFor(c.fileNamesTheServer ? TcpConfig(mpd.Port()) : "MAX_REPLY_MIB = 1024\n"), options);
    ASSERT_TRUE(result.Exited()) << result.err;
    ASSERT_TRUE(mpd.WaitForReceived("close"));
    auto received = mpd.Received();
    ASSERT_GE(received.size(), c.login.size() + 1);
    EXPECT_EQ(std::vector(received.begin(), received.begin() + c.login.size()), c.login);
    EXPECT_EQ(received[c.login.size()], "tagtypes \"clear\"");
    EXPECT_EQ(std::count(received.begin(), received.end(), "password \"s3cret\""),
              static_cast<std::ptrdiff_t>(c.login.size()));
    EXPECT_EQ(result.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos);
  }
}

TEST(Startup, UnixSocketIgnoresThePort) {
  NalvoHome home;
  FakeMpd::Options options;
  options.unixSocketPath = (home.Path() / "mpd.sock").string();
  FakeMpd mpd(options);
  ScriptHealthyServer(mpd);
  home.WriteMpdConf("music_directory \"/srv/music\"\n");
  home.WriteConfig("yaml", "NETWORK_TYPE: unix\nNETWORK_ADDRESS: " + options.unixSocketPath +
                               "\nMPD_PORT: 6600\n");
  auto result = RunNalvo(home);
  EXPECT_EQ(result.out, "");  // connected: no start-up failure, only the missing terminal
  EXPECT_TRUE(mpd.WaitForReceived("close"));
}

TEST(Startup, WithoutAConfigFileTheDefaultsApply) {
  NalvoHome home;
  home.WriteMpdConf("music_directory \"/srv/music\"\n");
  auto result = RunNalvo(home);
  ASSERT_TRUE(result.Exited());
  EXPECT_NE(result.exitCode, 0);
  // The default address has no port, so the connection fails after the notice.
  EXPECT_EQ(result.out,
            "Could Not Read Config file.\n" + Red("Could Not Connect to MPD Server") + kPortHint);
}

TEST(Startup, MissingMpdConfStopsBeforeAnythingElse) {
  FakeMpd mpd;
  NalvoHome home;
  home.WriteConfig("toml", TcpConfig(mpd.Port()));
  auto result = RunNalvo(home);
  ASSERT_TRUE(result.Exited());
  EXPECT_NE(result.exitCode, 0);
  // The first line as ever, then what to do about it, then the system's reason.
  const std::string said = "No Config File for mpd Found\nCreate " + home.Path().string() +
                           "/.config/mpd/mpd.conf: a music_directory line in it enables "
                           "embedded covers; it may otherwise be empty.\n";
  EXPECT_TRUE(result.out.starts_with(said)) << result.out;
  EXPECT_GT(result.out.size(), said.size());
  EXPECT_EQ(mpd.ConnectionCount(), 0u);
}

// A new user's first start: the installed example configuration copied as it is (only its
// port pointed at the test's server) and the empty mpd.conf the message above asks for.
TEST(Startup, TheExampleConfigurationAndAnEmptyMpdConfConnect) {
  std::ifstream in(NALVO_SOURCE_DIR "/doc/nalvo.toml.example");
  std::stringstream text;
  text << in.rdbuf();
  std::string example = text.str();
  const std::string portSetting = "\nMPD_PORT = \"6600\"";
  const std::size_t port = example.find(portSetting);
  ASSERT_NE(port, std::string::npos) << "the example sets no port";

  FakeMpd mpd;
  ScriptHealthyServer(mpd);
  example.replace(port, portSetting.size(), "\nMPD_PORT = \"" + std::to_string(mpd.Port()) + "\"");
  NalvoHome home;
  home.WriteMpdConf("");
  home.WriteConfig("toml", example);
  auto result = RunNalvo(home);
  ASSERT_TRUE(result.Exited()) << result.err;
  EXPECT_EQ(result.out, "");  // connected: no start-up failure, only the missing terminal
  EXPECT_TRUE(mpd.WaitForReceived("close"));
}

}  // namespace
