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
  Volume = ParseVolume(status.Get("volume"));
  Random = ParseBool(status.Get("random"));
  Repeat = ParseBool(status.Get("repeat"));
}

}  // namespace app
