#pragma once

// The command line: "--help" (or "-h") and "--version" answer and end the program before
// anything else happens (no configuration is read, no terminal or server is touched); any
// other argument is a usage error. Main thread, before Run.

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace app {

// The exit status of a usage error.
inline constexpr int kUsageError = 2;

// What "--help" prints: how to run the program, what it reads, and the built-in keys in words,
// from the same tables the key map and the help page use.
std::string UsageText();

// "nalvo <version>".
std::string VersionText();

// Handles the arguments after the program's name. Nothing to handle (no arguments): nothing
// is printed and the result is empty, so the program starts as usual. Otherwise the exit
// status: 0 after "--help" or "-h" (usage on `out`) or "--version" (on `out`), kUsageError
// after anything else (usage on `err`).
std::optional<int> HandleArguments(std::span<const char* const> args, std::ostream& out,
                                   std::ostream& err);

}  // namespace app
