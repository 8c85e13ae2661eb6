// Finding the server as users of other MPD clients do: MPD_HOST and MPD_PORT when the
// configuration file names no server, and a password, given in MPD_HOST or in the file,
// that logs in and is shown nowhere.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "e2e/e2e_support.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using testsupport::RealMpd;

constexpr const char* kPassword = "s3cret-pw";
const std::string kConnectFailure =
    "\x1b[31mCould Not Connect to MPD Server\n\x1b[0m"
    "\x1b[32mMake Sure You Mention the Correct MPD Port in the config file.\n\x1b[0m";

using Env = std::map<std::string, std::optional<std::string>>;

// A home whose mpd.conf is the server's and whose own configuration is `config` alone.
void WriteHome(const testsupport::NalvoHome& home, const RealMpd& mpd, const std::string& config) {
  testsupport::ConnectHomeTo(home, mpd);
  home.WriteConfig("toml", config);
}

// The library listed (the folder view shows it), the password nowhere on the way, and a
// clean quit.
void ExpectRunsWithoutShowingThePassword(testsupport::PtyTerminal& nalvo) {
  ASSERT_TRUE(nalvo.WaitForText("PlayList")) << nalvo.Text();
  nalvo.Type("2");
  EXPECT_TRUE(nalvo.WaitForText("Aurora Fields")) << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
  EXPECT_EQ(nalvo.Output().find(kPassword), std::string::npos);
}

TEST(Connection, MpdHostAndMpdPortFindTheServer) {
  struct Case {
    const char* name;
    RealMpd::Options server;
    // The environment and the configuration file for the server started.
    std::function<Env(const RealMpd&)> env;
    std::string config;
  };
  const std::string pw = kPassword;
  const Case cases[] = {
      {"host and port",
       {},
       [](const RealMpd& m) {
         return Env{{"MPD_HOST", "127.0.0.1"}, {"MPD_PORT", m.PortText()}};
       },
       ""},
      {"a socket path",
       {.unixSocket = true},
       [](const RealMpd& m) {
         return Env{{"MPD_HOST", m.NetworkAddress()}};
       },
       ""},
      {"password@host",
       {.password = pw},
       [pw](const RealMpd& m) {
         return Env{{"MPD_HOST", pw + "@127.0.0.1"}, {"MPD_PORT", m.PortText()}};
       },
       ""},
      {"password@socket",
       {.unixSocket = true, .password = pw},
       [pw](const RealMpd& m) {
         return Env{{"MPD_HOST", pw + "@" + m.NetworkAddress()}};
       },
       ""},
      {"the file's password",
       {.password = pw},
       [](const RealMpd& m) {
         return Env{{"MPD_HOST", "127.0.0.1"}, {"MPD_PORT", m.PortText()}};
       },
       "MPD_PASSWORD = \"" + pw + "\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mpd = testsupport::StartFixtureMpd(c.server);
    ASSERT_TRUE(mpd) << mpd.error().message;
    testsupport::NalvoHome home;
    WriteHome(home, **mpd, c.config);
    auto nalvo = testsupport::StartNalvo(home, {.env = c.env(**mpd)});
    ExpectRunsWithoutShowingThePassword(*nalvo);
  }
}

// The server the file names is the one reached, and MPD_HOST's password does not go there.
TEST(Connection, TheConfigurationFileWinsOverTheEnvironment) {
  testsupport::FakeMpd elsewhere;
  auto mpd = testsupport::StartFixtureMpd();
  ASSERT_TRUE(mpd) << mpd.error().message;
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, **mpd);
  auto nalvo =
      testsupport::StartNalvo(home, {.env = {{"MPD_HOST", std::string(kPassword) + "@127.0.0.1"},
                                             {"MPD_PORT", std::to_string(elsewhere.Port())}}});
  ExpectRunsWithoutShowingThePassword(*nalvo);
  EXPECT_EQ(elsewhere.ConnectionCount(), 0u);
}

// Before the screen: a wrong password fails as a failed connect does, with the server's
// text and without the password; a host with no port anywhere fails as a missing port
// always has.
TEST(Connection, AWrongPasswordOrNoPortIsAConnectFailure) {
  auto mpd = RealMpd::Start({.password = kPassword});
  ASSERT_TRUE(mpd) << mpd.error().message;
  const std::string port = (*mpd)->PortText();
  struct Case {
    const char* name;
    Env env;
    std::string config;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong password in MPD_HOST",
       {{"MPD_HOST", "wrong-pw@127.0.0.1"}, {"MPD_PORT", port}},
       "",
       "incorrect password"},
      {"wrong password in the file",
       {{"MPD_HOST", "127.0.0.1"}, {"MPD_PORT", port}},
       "MPD_PASSWORD = \"wrong-pw\"\n",
       "incorrect password"},
      {"no port", {{"MPD_HOST", std::string(kPassword) + "@127.0.0.1"}}, "", "no port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::NalvoHome home;
    WriteHome(home, **mpd, c.config);
    testsupport::RunOptions options;
    options.env = c.env;
    auto result = testsupport::RunNalvo(home, options);
    ASSERT_TRUE(result.Exited()) << result.err;
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, kConnectFailure);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    for (const char* secret : {"wrong-pw", kPassword}) {
      EXPECT_EQ(result.out.find(secret), std::string::npos);
      EXPECT_EQ(result.err.find(secret), std::string::npos) << result.err;
    }
  }
}

}  // namespace
}  // namespace e2e
