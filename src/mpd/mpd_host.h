#pragma once

// What the MPD_HOST environment variable names, read the way MPD clients read it: a host
// name or address, an absolute socket path, or "@name" for an abstract socket, with an
// optional password in front ("password@host"). Pure functions; any thread.

#include <string>
#include <string_view>

namespace mpd {

struct MpdHost {
  std::string host;      // empty: the text names no host (it was empty, or "password@")
  std::string password;  // empty: none given
  bool socket = false;   // `host` is a socket path ("/..." or "@...")
};

// The password ends at the first "@", unless the text starts with "@" (an abstract socket,
// not an empty password) or with "/" (a socket path, which may hold an "@" of its own).
MpdHost ParseMpdHost(std::string_view text);

}  // namespace mpd
