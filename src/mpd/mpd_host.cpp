/*
 * Splits off a password up to the first "@" unless the text is a socket path, then marks the rest
 * as a socket when it starts with "/" or "@". For example, "pw@/run/mpd" gives password "pw" and
 * socket "/run/mpd".
 */
#include "mpd/mpd_host.h"

namespace mpd {
namespace {

bool IsSocket(std::string_view host) {
  return host.starts_with('/') || host.starts_with('@');
}

}  // namespace

MpdHost ParseMpdHost(std::string_view text) {
  MpdHost out;
  if (!IsSocket(text)) {
    if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
      out.password = text.substr(0, at);
      text.remove_prefix(at + 1);
    }
  }
  out.host = text;
  out.socket = IsSocket(text);
  return out;
}

}  // namespace mpd
