#include "main/server_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A key the file sets (with this value), or nullptr for one it leaves to the default.
app::Setting FileOr(const char* inFile, const char* byDefault) {
  return inFile ? app::Setting{inFile, true} : app::Setting{byDefault, false};
}

std::optional<std::string> Env(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ServerAddress, TheFileDecidesWhatItSetsAndTheEnvironmentTheRest) {
  struct Case {
    // In the file (nullptr: not there) and in the environment (nullptr: unset).
    const char* type;
    const char* address;
    const char* port;
    const char* password;
    const char* mpdHost;
    const char* mpdPort;
    // What nalvo connects to.
    const char* wantType;
    const char* wantAddress;
    const char* wantPassword;
  };
  const Case cases[] = {
      // Nothing set: no port, as ever.
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "tcp", "localhost:", ""},
      {nullptr, nullptr, nullptr, nullptr, "music.lan", "6601", "tcp", "music.lan:6601", ""},
      {nullptr, nullptr, nullptr, nullptr, "secret@music.lan", nullptr, "tcp",
       "music.lan:", "secret"},
      // A socket is reached over "unix", without the port.
      {nullptr, nullptr, nullptr, nullptr, "secret@/run/mpd/socket", "6600", "unix",
       "/run/mpd/socket", "secret"},
      {nullptr, nullptr, nullptr, nullptr, "@mpd", nullptr, "unix", "@mpd", ""},
      // An IPv6 address keeps its colons apart from the port's, with the file's type too.
      {nullptr, nullptr, nullptr, nullptr, "::1", "6600", "tcp", "[::1]:6600", ""},
      {"tcp6", nullptr, nullptr, nullptr, "::1", "6600", "tcp6", "[::1]:6600", ""},
      // Each key of the file wins over its stand-in.
      {nullptr, nullptr, "6600", nullptr, "music.lan", "7000", "tcp", "music.lan:6600", ""},
      {nullptr, "10.0.0.1", nullptr, nullptr, nullptr, "7000", "tcp", "10.0.0.1:7000", ""},
      {nullptr, nullptr, nullptr, "mine", "secret@music.lan", nullptr, "tcp", "music.lan:", "mine"},
      {nullptr, nullptr, nullptr, "", "secret@music.lan", nullptr, "tcp", "music.lan:", ""},
      {nullptr, "10.0.0.1", "6600", "mine", nullptr, nullptr, "tcp", "10.0.0.1:6600", "mine"},
      // The file's own address leaves MPD_HOST out, its password too: that one belongs to
      // MPD_HOST's server and goes to no other.
      {"unix", "/srv/mpd.sock", nullptr, nullptr, "secret@music.lan", nullptr, "unix",
       "/srv/mpd.sock", ""},
      {nullptr, "localhost", "6600", nullptr, "secret@localhost", nullptr, "tcp", "localhost:6600",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.type ? c.type : "-") << " " << (c.address ? c.address : "-") << " "
                 << (c.port ? c.port : "-") << " / " << (c.mpdHost ? c.mpdHost : "-") << " "
                 << (c.mpdPort ? c.mpdPort : "-"));
    const app::ServerSettings settings{.networkType = FileOr(c.type, "tcp"),
                                       .networkAddress = FileOr(c.address, "localhost"),
                                       .port = FileOr(c.port, ""),
                                       .password = FileOr(c.password, ""),
                                       .mpdHost = Env(c.mpdHost),
                                       .mpdPort = Env(c.mpdPort)};
    const mpd::Address got = app::ServerAddress(settings);
    EXPECT_EQ(got.networkType, c.wantType);
    EXPECT_EQ(got.address, c.wantAddress);
    EXPECT_EQ(got.password, c.wantPassword);
  }
}

}  // namespace
