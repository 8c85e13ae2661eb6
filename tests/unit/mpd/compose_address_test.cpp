/*
 * Checks how an MPD address is joined from network type, address and port: "tcp" puts a colon
 * between them, "unix" drops the port, and the type is kept exactly as given.
 */
#include <gtest/gtest.h>

#include "mpd/connection.h"

namespace {

TEST(ComposeAddress, JoinsByNetworkType) {
  struct Case {
    const char* type;
    const char* address;
    const char* port;
    const char* want;
  };
  const Case cases[] = {
      {"tcp", "localhost", "6600", "localhost:6600"},
      {"tcp", "localhost", "", "localhost:"},  // Open refuses it later
      {"unix", "/run/mpd/socket", "6600", "/run/mpd/socket"},
      {"unix", "", "6600", ""},
      // Any other type joins the two with nothing between them, exactly as written.
      {"tcp6", "[::1]:", "6600", "[::1]:6600"},
      {"tcp4", "localhost", "6600", "localhost6600"},
      {"TCP", "localhost", "6600", "localhost6600"},
      {"Unix", "/run/mpd/socket", "6600", "/run/mpd/socket6600"},
      {"", "host", "1", "host1"},
  };
  // The type is matched case-sensitively, so "TCP" and "Unix" fall through to the plain join.
  for (const Case& c : cases) {
    mpd::Address got = mpd::ComposeAddress(c.type, c.address, c.port);
    EXPECT_EQ(got.address, c.want) << c.type << " " << c.address << " " << c.port;
    EXPECT_EQ(got.networkType, c.type);
  }
}

}  // namespace
