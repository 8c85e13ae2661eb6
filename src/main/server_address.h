#pragma once

// Where start-up finds the server, and the password it logs in with. The configuration
// file decides whatever it sets; for what it leaves unset, MPD_HOST and MPD_PORT stand in
// as every MPD client reads them; the built-in defaults come last. Main thread, at start-up.
//
// Which value sets what:
// - the address: NETWORK_ADDRESS from the file, else the host of MPD_HOST, else the default;
// - the network type: NETWORK_TYPE from the file, else "unix" when MPD_HOST names a socket
//   ("/path" or "@name") and "tcp" when it names a host, else the default;
// - the port: MPD_PORT from the file, else from the environment, else none;
// - the password: MPD_PASSWORD from the file, else the password of MPD_HOST. A file that names
//   its own address leaves MPD_HOST out altogether, its password too: that password belongs
//   to the server MPD_HOST names, and goes to no other.

#include <optional>
#include <string>

#include "mpd/connection.h"

namespace app {

// One key as the configuration has it.
struct Setting {
  std::string value;    // the file's value, else the default
  bool inFile = false;  // the file set it (an empty value too)
};

struct ServerSettings {
  Setting networkType;
  Setting networkAddress;
  Setting port;
  Setting password;
  // The environment's MPD_HOST and MPD_PORT; empty ones count as unset.
  std::optional<std::string> mpdHost;
  std::optional<std::string> mpdPort;
};

// The settings from the process-wide configuration and the environment.
ServerSettings ReadServerSettings();

// The address and password to connect with. With a TCP type and no port from anywhere the
// address ends in ":", which the connection refuses as it always has.
mpd::Address ServerAddress(const ServerSettings& settings);

}  // namespace app
