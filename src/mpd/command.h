#pragma once

// A command to the server and the one way it is written on the wire: every path that sends
// a command (through libmpdclient, or straight to the socket for the long lists) sends the
// line CommandLine makes, so that a command reads the same whichever way it goes.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct mpd_connection;

namespace mpd {

// One command and its arguments. The arguments are quoted on the wire ("\"" and "\\" escaped
// inside), except that a command whose arguments are all decimal integers goes bare
// ("setvol 40").
struct Command {
  std::string name;
  std::vector<std::string> args;
};

// Refuses a command that cannot be written as one line: a name that is no bare word, too
// many arguments, or an argument holding a line break or NUL (which no quoting can carry).
core::Result<void> CheckCommand(const Command& command);

// The command as one line of the protocol, without its line feed. Only for a command that
// passed CheckCommand.
std::string CommandLine(const Command& command);

// Writes the command's line through libmpdclient (which adds the line feed); false when
// libmpdclient could not, its error state telling why.
bool Send(mpd_connection* c, const Command& command);

// `text` in double quotes, as messages name addresses, paths and commands.
std::string Quoted(std::string_view text);

}  // namespace mpd
