#include "mpd/mpd_host.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseMpdHost, SplitsPasswordHostAndSocket) {
  struct Case {
    const char* text;
    const char* host;
    const char* password;
    bool socket;
  };
  const Case cases[] = {
      {"", "", "", false},
      {"music.example.org", "music.example.org", "", false},
      {"::1", "::1", "", false},
      {"secret@192.168.1.20", "192.168.1.20", "secret", false},
      {"secret@::1", "::1", "secret", false},
      {"/run/mpd/socket", "/run/mpd/socket", "", true},
      {"secret@/run/mpd/socket", "/run/mpd/socket", "secret", true},
      // A path is a path: its own "@" is no password's end.
      {"/run/user@1000/mpd.sock", "/run/user@1000/mpd.sock", "", true},
      // A leading "@" is an abstract socket, not an empty password.
      {"@mpd", "@mpd", "", true},
      {"secret@@mpd", "@mpd", "secret", true},
      // The password ends at the first "@"; what follows is the host, whatever it holds.
      {"p@ss@host", "ss@host", "p", false},
      {"secret@", "", "secret", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const mpd::MpdHost got = mpd::ParseMpdHost(c.text);
    EXPECT_EQ(got.host, c.host);
    EXPECT_EQ(got.password, c.password);
    EXPECT_EQ(got.socket, c.socket);
  }
}

}  // namespace
