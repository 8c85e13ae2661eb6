#pragma once

// The words and numbers of the status bar: play state and mode words, times as minutes and
// seconds, and the splice that puts the time text into the bar. Pure functions, callable from
// any thread.

#include <string>
#include <string_view>

namespace utils {

// A number of seconds as "MM:SS", truncated to whole seconds; minutes grow past two digits
// ("100:00"). Negative or non-finite values read as 0.
std::string StrTime(double seconds);

// The word shown for a status value: "play" → "Playing", "1" → "On", "0" → "Off",
// "stop" → "Stopped", anything else (including "pause" and "") → "Paused".
std::string FormatString(std::string_view value);

// `text` with `piece` inserted before the byte at `position`; a position outside the text is
// moved to its nearer end.
std::string InsertAt(std::string_view text, std::string_view piece, int position);

}  // namespace utils
