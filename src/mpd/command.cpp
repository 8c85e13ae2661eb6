#include "mpd/command.h"

#include <mpd/client.h>

#include <algorithm>
#include <cstddef>

namespace mpd {
namespace {

// The most arguments one command may carry; the protocol's longest commands (searches
// with several tag/value pairs) stay well below it.
constexpr std::size_t kMaxArgs = 16;

// A decimal integer with an optional sign: "+5" is how a relative seek is written.
bool IsInteger(std::string_view arg) {
  if (arg.starts_with('-') || arg.starts_with('+')) arg.remove_prefix(1);
  return !arg.empty() && arg.size() <= 20 &&
         std::all_of(arg.begin(), arg.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

std::string Quoted(std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly) about "\"" + ... .
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// A line break in an argument would end the command early and let the rest of the text
// (a file name, a search typed by the user) run as a command of its own; a NUL would cut
// the argument short. Neither can be quoted, so such a command is refused before sending.
core::Result<void> CheckCommand(const Command& command) {
  if (command.name.empty() || command.name.find_first_of(" \t\r\n\"'\\") != std::string::npos ||
      command.name.find('\0') != std::string::npos)
    return core::Fail("invalid MPD command name " + Quoted(command.name));
  if (command.args.size() > kMaxArgs)
    return core::Fail("too many arguments for MPD command \"" + command.name + "\"");
  for (const std::string& arg : command.args)
    if (arg.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return core::Fail("argument of MPD command \"" + command.name +
                        "\" contains a line break or NUL character");
  return {};
}

// Numbers go bare ("setvol 40", "play 3", "seekcur +5"), as the protocol writes them: the
// server reads a bare number exactly as a quoted one, and nothing but digits and one sign ever
// goes out unquoted. Everything else is quoted the way libmpdclient quotes its own arguments.
std::string CommandLine(const Command& command) {
  std::string line = command.name;
  const bool bare =
      !command.args.empty() && std::all_of(command.args.begin(), command.args.end(), IsInteger);
  for (const std::string& arg : command.args) {
    line += ' ';
    if (bare) {
      line += arg;
      continue;
    }
    line += '"';
    for (const char ch : arg) {
      if (ch == '"' || ch == '\\') line += '\\';
      line += ch;
    }
    line += '"';
  }
  return line;
}

bool Send(mpd_connection* c, const Command& command) {
  // Given no arguments, libmpdclient writes the command as it is, with its line feed.
  return mpd_send_command(c, CommandLine(command).c_str(), static_cast<const char*>(nullptr));
}

}  // namespace mpd
