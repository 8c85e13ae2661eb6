/*
 * Turns a status reply's text into a volume and flags, and gets the status either from the live
 * player state or from a fresh request.
 */
#include "main/player_modes.h"

#include <charconv>

#include "ui/player_state.h"

namespace app {

int ParseVolume(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Text with anything after the number gives 0 too: "50%" stops at '%', so ptr differs from end.
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

bool ParseBool(std::string_view text) {
  return text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" ||
         text == "True";
}

int VolumeOf(const mpd::Attributes& status) {
  // Servers without a mixer either say -1 or, since MPD 0.23, leave "volume" out.
  return status.Has("volume") ? ParseVolume(status.Get("volume")) : -1;
}

core::Result<mpd::Reply> StatusNow(mpd::Connection& conn) {
  ui::PlayerState& player = ui::PLAYER();
  if (player.Live()) return player.Current(conn).status;
  return conn.Run("status");
}

}  // namespace app
