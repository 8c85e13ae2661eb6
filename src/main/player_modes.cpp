#include "main/player_modes.h"

#include <charconv>

namespace app {

int Volume = 0;
bool Random = false;
bool Repeat = false;

int ParseVolume(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

bool ParseBool(std::string_view text) {
  return text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" ||
         text == "True";
}

void SetPlayerModes(const mpd::Attributes& status) {
  // Servers without a mixer either say -1 or, since MPD 0.23, leave "volume" out.
  Volume = status.Has("volume") ? ParseVolume(status.Get("volume")) : -1;
  Random = ParseBool(status.Get("random"));
  Repeat = ParseBool(status.Get("repeat"));
}

}  // namespace app
