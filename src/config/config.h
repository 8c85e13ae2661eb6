#pragma once

// The program's settings: the user's and cache directories, the built-in defaults (one of
// which comes from MPD's own configuration file), the process-wide store and its lookups.
//
// Init runs once on the main thread before anything else; everything here is read-only
// afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/store.h"
#include "config/value.h"
#include "core/error.h"

namespace config {

// The user's home (HOME) and cache directory (XDG_CACHE_HOME, else HOME + "/.cache");
// empty when unknown.
extern std::string HOME_DIR;
extern std::string USER_CACHE_DIR;

// The built-in defaults, in the order they are made.
extern std::vector<std::pair<std::string, Value>> defaults;

// Module initialisation: the directories, the defaults and the key tables. Fails only when
// MPD's configuration file cannot be read; the caller prints "No Config File for mpd Found"
// and the error, and stops.
core::Result<void> Init();

// MPD's configuration file as this program reads it: HOME_DIR/.config/mpd/mpd.conf.
std::string MpdConfPath();

// The music directory named by the first line of HOME_DIR/.config/mpd/mpd.conf that holds
// "music_directory" (comment lines skipped), without its quotes and anything after them;
// a leading "~" (alone or before "/") becomes HOME_DIR, as mpd reads it. Empty when no line
// names it. Fails, with the system's text, only when the file cannot be read.
core::Result<std::string> getMusicDirectory();

// Same rule on a given file's content, for tests and for getMusicDirectory.
std::string MusicDirectoryFromConf(std::string_view content, std::string_view homeDir);

// mpd's output buffer in KiB as the server's configuration file sets it: the first line
// (comments skipped) that starts with "max_output_buffer_size"; mpd's default, 8192, when no
// line sets it or its value is no positive number.
inline constexpr std::int64_t kDefaultOutputBufferKib = 8192;
std::int64_t OutputBufferFromConf(std::string_view content);

// Registers the defaults with the process-wide store and reads
// HOME_DIR/.config/nalvo/config.<ext>; on failure prints "Could Not Read Config file."
// and goes on with the defaults.
void ReadConfig();

// The process-wide store that ReadConfig fills.
Store& GlobalStore();

// Typed lookups on the process-wide store.
std::string GetString(std::string_view key);
std::int64_t GetInt(std::string_view key);
double GetFloat(std::string_view key);
std::vector<std::string> GetStringList(std::string_view key);
bool GetBool(std::string_view key);
// Whether the configuration file set `key` (where the environment may stand in for it).
bool InFile(std::string_view key);

}  // namespace config
