#include "main/command_line.h"

#include <algorithm>
#include <string_view>

#include "config/key_map.h"

namespace app {
namespace {

constexpr std::string_view kUsageHead =
    "Usage: nalvo [--help | --version]\n"
    "\n"
    "A full-screen terminal client for MPD. Run it without arguments in a terminal.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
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
    "  XDG_CACHE_HOME      the cover-art cache goes under it (else ~/.cache)\n"
    "\n"
    "Keys (the configuration file can give each command more):\n";

constexpr std::string_view kUsageTail = "\nCtrl-C always quits. See nalvo(1).\n";

// Two bindings to a line: "  l  showChildrenContent" padded to one column's width.
std::string KeyColumns() {
  constexpr std::size_t kColumn = 28;
  std::string text;
  for (std::size_t i = 0; i < config::BUILT_IN_KEYS.size(); ++i) {
    const config::KeyBinding& binding = config::BUILT_IN_KEYS[i];
    std::string cell = "  ";
    cell.append(1, static_cast<char>(binding.code)).append("  ").append(binding.command);
    const bool lineEnds = i % 2 == 1 || i + 1 == config::BUILT_IN_KEYS.size();
    if (!lineEnds) cell.resize(std::max(cell.size(), kColumn), ' ');
    text += cell;
    if (lineEnds) text += '\n';
  }
  return text;
}

}  // namespace

std::string UsageText() {
  return std::string(kUsageHead) + KeyColumns() + std::string(kUsageTail);
}

std::string VersionText() {
  return "nalvo " NALVO_VERSION "\n";
}

std::optional<int> HandleArguments(std::span<const char* const> args, std::ostream& out,
                                   std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view only = args.size() == 1 ? args[0] : "";
  if (only == "--help") {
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
