#include "main/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config/key_map.h"
#include "config/key_words.h"

namespace app {
namespace {

constexpr std::string_view kUsageHead =
    "Usage: nalvo [-h | --help | --version]\n"
    "\n"
    "A full-screen terminal client for MPD. Run it without arguments in a terminal.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Files:\n"
    "  ~/.config/nalvo/config.<ext>\n"
    "      settings, in the first of these formats that exists: json toml yaml yml\n"
    "      properties props prop hcl tfvars dotenv env ini (keys case-insensitive);\n"
    "      an example with every key: " NALVO_DOC_DIR
    "/nalvo.toml.example\n"
    "  ~/.config/mpd/mpd.conf\n"
    "      MPD's own configuration, required: its music_directory tells where the\n"
    "      song files are\n"
    "\n"
    "Environment:\n"
    "  MPD_HOST, MPD_PORT  the server, when the configuration file names none\n"
    "  XDG_CACHE_HOME      the cover-art cache and the library file go under it (else\n"
    "                      ~/.cache)\n"
    "\n"
    "Keys (the configuration file can give each command more):\n";

constexpr std::string_view kUsageTail = "\nSee nalvo(1).\n";

// The built-in bindings alone: the usage says what a fresh start does, without reading the
// configuration.
std::unordered_map<std::int32_t, std::string> BuiltInKeyMap() {
  std::unordered_map<std::int32_t, std::string> keyMap;
  for (const config::KeyBinding& binding : config::BUILT_IN_KEYS)
    keyMap.emplace(binding.code, binding.command);
  return keyMap;
}

// Each group under its title, a key (or keys) and its words to a line; keys too long for the
// column have the words on a line of their own below them.
std::string KeyLines() {
  constexpr std::size_t kColumn = 22;
  std::string text;
  for (const config::KeyHelpGroup& group : config::DescribeKeys(BuiltInKeyMap(), true)) {
    text.append("\n").append(group.title).append(":\n");
    for (const config::KeyHelpLine& line : group.lines) {
      std::string keys = "  " + line.keys;
      if (keys.size() + 2 > kColumn)
        keys.append("\n").append(kColumn, ' ');
      else
        keys.resize(kColumn, ' ');
      text.append(keys).append(line.words).append("\n");
    }
  }
  return text;
}

}  // namespace

std::string UsageText() {
  return std::string(kUsageHead) + KeyLines() + std::string(kUsageTail);
}

std::string VersionText() {
  return "nalvo " NALVO_VERSION "\n";
}

std::optional<int> HandleArguments(std::span<const char* const> args, std::ostream& out,
                                   std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view only = args.size() == 1 ? args[0] : "";
  if (only == "--help" || only == "-h") {
    out << UsageText() << std::flush;
    return 0;
  }
  if (only == "--version") {
    out << VersionText() << std::flush;
    return 0;
  }
  // The argument itself is not repeated: it could carry control characters to the terminal.
  err << "nalvo: unknown argument\n" << UsageText() << std::flush;
  return kUsageError;
}

}  // namespace app
