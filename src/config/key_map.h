#pragma once

// The key tables: names the configuration file may use for keys, and the binding of
// character codes to command names.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"

namespace config {

// Key names accepted besides single letters ("TAB", "SPACE", "[" ...), to character codes.
extern std::unordered_map<std::string, std::int32_t> SPECIAL_KEYS;

// Character code (Unicode code point; Enter 13, Tab 9, Space 32) to command name.
extern std::unordered_map<std::int32_t, std::string> KEY_MAP;

// The code F1 is bound by: beyond Unicode, so that no typed character has it. Function keys
// carry no character; the key handler gives F1 this one so that it can be bound like a letter.
inline constexpr std::int32_t kF1Code = 0x110001;

// One built-in binding: the key's character code and the command it runs.
struct KeyBinding {
  std::int32_t code;
  std::string_view command;
};

// The built-in bindings, in the order they are made: the first 21 are the original commands;
// the playback keys after them were chosen to collide with none of these and none of the main
// table's own keys (j k h l g G), and so were the queue's and the help's after those, and the
// stored playlists' after them. Enter
// plays or opens as "l" does, as in other players. KEY_MAP starts from this table and so does
// the usage text, so the two never disagree.
inline constexpr std::array<KeyBinding, 35> BUILT_IN_KEYS{{
    {'l', "showChildrenContent"},
    {'p', "togglePlayBack"},
    {'h', "showParentContent"},
    {'n', "nextSong"},
    {'c', "clearPlaylist"},
    {'N', "previousSong"},
    {'a', "addToPlaylist"},
    {'z', "toggleRandom"},
    {'r', "toggleRepeat"},
    {'-', "decreaseVolume"},
    {'=', "increaseVolume"},
    {'2', "navigateToFiles"},
    {'1', "navigateToPlaylist"},
    {'3', "navigateToMostPlayed"},
    {'4', "navigateToSearch"},
    {'q', "quit"},
    {'s', "stop"},
    {'u', "updateDB"},
    {'d', "deleteSongFromPlaylist"},
    {'?', "FocusSearch"},
    {'/', "FocusBuffSearch"},
    {'f', "seekForward"},
    {'b', "seekBackward"},
    {'C', "toggleConsume"},
    {'y', "toggleSingle"},
    {'x', "toggleCrossfade"},
    {13, "showChildrenContent"},
    {'o', "jumpToPlaying"},
    {'K', "moveSongUp"},
    {'J', "moveSongDown"},
    {'i', "showSongInfo"},
    {kF1Code, "showHelp"},
    {'5', "navigateToPlaylists"},
    {'S', "saveQueue"},
    {'R', "renamePlaylist"},
}};

// Fills SPECIAL_KEYS, then KEY_MAP with the built-in bindings. Called by Init.
void BuildKeyTables();

// One key name from the configuration file to a character code. A single character: an
// ASCII letter is its own code, else SPECIAL_KEYS or the error "Not Found in the range".
// Longer (or empty) names: SPECIAL_KEYS or the error "Not Found". Case-sensitive.
core::Result<std::int32_t> GetAsciiValue(std::string_view name);

// Adds the bindings the configuration file gives each named command (a list of key names,
// or one text of names separated by white space). Names that do not resolve are skipped.
void GenerateKeyMap(const std::vector<std::string>& commandNames);

}  // namespace config
