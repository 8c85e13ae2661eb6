/*
 * Helpers for status-bar text: seconds formatted as minutes and seconds, status values mapped to
 * words, and a splice clamped to the text's bounds.
 */
#include "utils/status_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace utils {

std::string StrTime(double seconds) {
  // Anything below zero or beyond a day's worth of years is not a song position.
  const std::int64_t total = std::isfinite(seconds) && seconds > 0
                                 ? static_cast<std::int64_t>(std::min(seconds, 1e12))
                                 : 0;
  // For example, 3725.9 seconds truncates to 3725, which is 62 minutes and 5 seconds and gives
  // "62:05".
  const std::int64_t minutes = total / 60;
  const std::int64_t rest = total - 60 * minutes;
  // This is large enough for the longest result, because the 1e12 cap keeps the minutes to at most
  // 11 digits.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes),
                static_cast<long long>(rest));
  return buffer;
}

std::string FormatString(std::string_view value) {
  if (value == "play") return "Playing";
  if (value == "1") return "On";
  if (value == "0") return "Off";
  if (value == "stop") return "Stopped";
  return "Paused";
}

std::string InsertAt(std::string_view text, std::string_view piece, int position) {
  // Clamping to [0, size] keeps substr in range. On a 5-byte text, position -3 inserts at the
  // front and 99 appends.
  const auto at = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(text.size())));
  std::string result;
  result.reserve(text.size() + piece.size());
  result.append(text.substr(0, at)).append(piece).append(text.substr(at));
  return result;
}

}  // namespace utils
