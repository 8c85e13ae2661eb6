#pragma once

// Text from outside (a server's error message, a path from the environment) written to the
// console before or after the screen runs. A terminal acts on control characters, so a
// message could otherwise change the window title, write the clipboard (OSC 52) or clear the
// screen: they are made visible instead, as "^[" for ESC, "^?" for DEL and "<U+009B>" for
// the C1 controls, and bytes that are no UTF-8 become U+FFFD. Pure functions and plain
// writes; any thread.

#include <cstdio>
#include <string>
#include <string_view>

namespace utils {

// `text` with every control character (line breaks and tabs included) made visible.
std::string VisibleControls(std::string_view text);

// Writes "nalvo: ", `text` made safe as above, and a line feed to `stream`.
void PrintReason(std::FILE* stream, std::string_view text);

}  // namespace utils
