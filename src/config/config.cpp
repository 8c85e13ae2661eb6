#include "config/config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/key_map.h"
#include "config/read_file.h"
#include "utils/paths.h"

namespace config {

std::string HOME_DIR;
std::string USER_CACHE_DIR;
std::vector<std::pair<std::string, Value>> defaults;

namespace {

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

constexpr std::string_view kBlanks = " \t";

// Takes the first line of mpd.conf's `content` off it and returns it without its leading
// blanks; a commented-out line comes back empty, since mpd itself ignores it.
std::string_view TakeSettingLine(std::string_view& content) {
  const auto newline = content.find('\n');
  std::string_view line = content.substr(0, newline);
  content = newline == std::string_view::npos ? std::string_view() : content.substr(newline + 1);
  line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
  return line.starts_with('#') ? std::string_view() : line;
}

}  // namespace

std::string MpdConfPath() { return HOME_DIR + "/.config/mpd/mpd.conf"; }

Store& GlobalStore() {
  static Store store;
  return store;
}

core::Result<void> Init() {
  HOME_DIR = Getenv("HOME");
  USER_CACHE_DIR = Getenv("XDG_CACHE_HOME");
  if (USER_CACHE_DIR.empty() && !HOME_DIR.empty()) USER_CACHE_DIR = HOME_DIR + "/.cache";
  GlobalStore() = Store();

  defaults.clear();
  defaults.reserve(16);
  defaults.emplace_back("ADDITIONAL_PADDING_X", Value{std::int64_t{12}});
  defaults.emplace_back("ADDITIONAL_PADDING_Y", Value{std::int64_t{16}});
  defaults.emplace_back("IMAGE_WIDTH_EXTRA_X", Value{-1.5});
  defaults.emplace_back("IMAGE_WIDTH_EXTRA_Y", Value{-3.75});
  defaults.emplace_back("NETWORK_TYPE", Value{std::string("tcp")});
  defaults.emplace_back("NETWORK_ADDRESS", Value{std::string("localhost")});
  auto mpdConf = ReadWholeFile(MpdConfPath());
  if (!mpdConf) return std::unexpected(mpdConf.error());
  defaults.emplace_back(
      "MUSIC_DIRECTORY",
      Value{utils::CheckDirectoryFmt(MusicDirectoryFromConf(*mpdConf, HOME_DIR))});
  defaults.emplace_back("DEFAULT_IMAGE_PATH", Value{std::string("default.jpg")});
  defaults.emplace_back("CACHE_DIR", Value{utils::CheckDirectoryFmt(USER_CACHE_DIR)});
  // Where the album information is asked for; a setting so that it can be pointed elsewhere.
  defaults.emplace_back("LASTFM_API_URL", Value{std::string("https://ws.audioscrobbler.com/2.0/")});
  // The most one reply from the server may hold, in MiB: far above any real library, so
  // that only a reply that never ends meets it.
  defaults.emplace_back("MAX_REPLY_MIB", Value{std::int64_t{1024}});
  // The server's output buffer in KiB, as its configuration file sets it: a whole-library
  // listing that would not fit is read in parts straight away. A setting for a server whose
  // configuration is elsewhere.
  defaults.emplace_back("MPD_OUTPUT_BUFFER_KIB", Value{OutputBufferFromConf(*mpdConf)});
  // Clicks and the wheel reach the screen; false leaves the mouse to the terminal, for
  // those who select text with it.
  defaults.emplace_back("MOUSE", Value{true});
  // Seconds of crossfade that "toggleCrossfade" switches on.
  defaults.emplace_back("CROSSFADE", Value{std::int64_t{5}});
  // How long a lost server is tried again, in seconds, before the program ends; 0 ends it at
  // once.
  defaults.emplace_back("RECONNECT_SECONDS", Value{std::int64_t{30}});
  // How the cover is drawn: "auto" takes the X11 overlay where it works, else what the
  // terminal draws itself (the APC graphics protocol, then sixel), else symbols; or one of
  // "x11", "kitty", "sixel", "iterm", "symbols", "none".
  defaults.emplace_back("COVER_ART_PROTOCOL", Value{std::string("auto")});
  // The library is kept on disk after each listing, and read back at the next start when the
  // server's database has not changed since; false neither reads nor writes it.
  defaults.emplace_back("LIBRARY_CACHE", Value{true});

  BuildKeyTables();
  return {};
}

std::string MusicDirectoryFromConf(std::string_view content, std::string_view homeDir) {
  constexpr std::string_view kKey = "music_directory";
  while (!content.empty()) {
    const std::string_view line = TakeSettingLine(content);
    auto at = line.find(kKey);
    if (at == std::string_view::npos) continue;

    std::string_view value = line.substr(at + kKey.size());
    auto begin = value.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    value = value.substr(begin, value.find_last_not_of(kBlanks) - begin + 1);
    // A quoted value ends at its closing quote, so that a comment after it on the same
    // line ("/x" # old disk) is not taken for part of the path.
    if (value.front() == '"') {
      if (auto close = value.find('"', 1); close != std::string_view::npos)
        value = value.substr(0, close + 1);
    }
    // Drops the quotation marks; a value too short to hold both leaves nothing.
    if (value.size() <= 2) return {};
    value = value.substr(1, value.size() - 2);

    // As mpd reads it: "~" is the user's home.
    if (value == "~") return std::string(homeDir);
    if (value.starts_with("~/")) return std::string(homeDir) + std::string(value.substr(1));
    return std::string(value);
  }
  return {};
}

std::int64_t OutputBufferFromConf(std::string_view content) {
  constexpr std::string_view kKey = "max_output_buffer_size";
  while (!content.empty()) {
    const std::string_view line = TakeSettingLine(content);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    if (value.empty() || kBlanks.find(value.front()) == std::string_view::npos) continue;
    value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));
    if (value.starts_with('"')) value.remove_prefix(1);
    std::int64_t kib = 0;
    std::size_t digits = 0;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9' && kib < (1 << 30);
         ++digits)
      kib = kib * 10 + (value[digits] - '0');
    return digits > 0 && kib > 0 ? kib : kDefaultOutputBufferKib;
  }
  return kDefaultOutputBufferKib;
}

core::Result<std::string> getMusicDirectory() {
  auto content = ReadWholeFile(MpdConfPath());
  if (!content) return std::unexpected(content.error());
  return MusicDirectoryFromConf(*content, HOME_DIR);
}

void ReadConfig() {
  Store fresh;
  for (const auto& [key, value] : defaults) fresh.SetDefault(key, value);
  auto read = fresh.ReadFile(HOME_DIR + "/.config/nalvo", "config");
  GlobalStore() = std::move(fresh);
  if (!read) {
    std::fputs("Could Not Read Config file.\n", stdout);
    std::fflush(stdout);
  }
}

std::string GetString(std::string_view key) {
  return GlobalStore().GetString(key);
}
std::int64_t GetInt(std::string_view key) {
  return GlobalStore().GetInt(key);
}
double GetFloat(std::string_view key) {
  return GlobalStore().GetFloat(key);
}
std::vector<std::string> GetStringList(std::string_view key) {
  return GlobalStore().GetStringList(key);
}
bool GetBool(std::string_view key) {
  return GlobalStore().GetBool(key);
}
bool InFile(std::string_view key) {
  return GlobalStore().InFile(key);
}

}  // namespace config
