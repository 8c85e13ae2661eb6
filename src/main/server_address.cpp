#include "main/server_address.h"

#include <cstdlib>
#include <string_view>

#include "config/config.h"
#include "mpd/mpd_host.h"

namespace app {
namespace {

Setting Read(std::string_view key) {
  return {config::GetString(key), config::InFile(key)};
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool IsTcp(std::string_view type) {
  return type == "tcp" || type == "tcp4" || type == "tcp6";
}

// A host from the environment is a host, never a whole address: it is joined to the port
// as "host:port" for every TCP type, an IPv6 address in brackets so that its own colons
// stay its own.
std::string HostAndPort(const std::string& host, std::string_view port) {
  const bool v6 = host.find(':') != std::string::npos && !host.starts_with('[');
  std::string out = v6 ? "[" + host + "]" : host;
  out += ':';
  out += port;
  return out;
}

}  // namespace

ServerSettings ReadServerSettings() {
  return {.networkType = Read("NETWORK_TYPE"),
          .networkAddress = Read("NETWORK_ADDRESS"),
          .port = Read("MPD_PORT"),
          .password = Read("MPD_PASSWORD"),
          .mpdHost = Environment("MPD_HOST"),
          .mpdPort = Environment("MPD_PORT")};
}

mpd::Address ServerAddress(const ServerSettings& settings) {
  mpd::MpdHost fromEnv;
  if (settings.mpdHost && !settings.networkAddress.inFile)
    fromEnv = mpd::ParseMpdHost(*settings.mpdHost);
  const std::string& port =
      settings.port.inFile || !settings.mpdPort ? settings.port.value : *settings.mpdPort;
  const std::string& password =
      settings.password.inFile ? settings.password.value : fromEnv.password;

  mpd::Address out;
  if (fromEnv.host.empty()) {
    out = mpd::ComposeAddress(settings.networkType.value, settings.networkAddress.value, port);
  } else {
    std::string type = settings.networkType.value;
    if (!settings.networkType.inFile) type = fromEnv.socket ? "unix" : "tcp";
    out = IsTcp(type) ? mpd::Address{type, HostAndPort(fromEnv.host, port)}
                      : mpd::ComposeAddress(type, fromEnv.host, port);
  }
  out.password = password;
  return out;
}

}  // namespace app
