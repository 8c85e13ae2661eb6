#pragma once

// What every key does, in words: one table with an entry per command (its group and what it
// does) and entries for the keys that run no command (the table's own moves, the search bar's
// editing keys, the mouse). The help page and "--help" both list keys from it, so they always
// say the same; a new command is one more entry here.
//
// Constant data and pure functions: any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace config {

// The groups keys are listed under, in the order they are listed.
enum class KeyGroup { kPlayback, kMoving, kViews, kSearch, kQueue, kMouse };

// The heading of a group ("Playback", "Moving around" ...).
std::string_view GroupTitle(KeyGroup group);

// One entry: a command, whose keys are whatever the key map binds to it, or a key that runs
// no command, written out in `keys`.
struct KeyWords {
  KeyGroup group;
  std::string_view command;  // empty for a key that runs no command
  std::string_view keys;     // empty for a command
  std::string_view words;
};

// Every command and every other key, in the order they are listed within their group.
inline constexpr std::array KEY_WORDS{
    // Playback.
    KeyWords{KeyGroup::kPlayback, "togglePlayBack", "", "play or pause"},
    KeyWords{KeyGroup::kPlayback, "nextSong", "", "play the next song"},
    KeyWords{KeyGroup::kPlayback, "previousSong", "", "play the previous song"},
    KeyWords{KeyGroup::kPlayback, "stop", "", "stop playing"},
    KeyWords{KeyGroup::kPlayback, "seekForward", "", "go 5 seconds forward in the song"},
    KeyWords{KeyGroup::kPlayback, "seekBackward", "", "go 5 seconds back in the song"},
    KeyWords{KeyGroup::kPlayback, "increaseVolume", "", "turn the volume up by 10"},
    KeyWords{KeyGroup::kPlayback, "decreaseVolume", "", "turn the volume down by 10"},
    KeyWords{KeyGroup::kPlayback, "toggleRandom", "", "switch random order on or off"},
    KeyWords{KeyGroup::kPlayback, "toggleRepeat", "", "switch repeat on or off"},
    KeyWords{KeyGroup::kPlayback, "toggleConsume", "",
             "switch consume on or off (a played song leaves the queue)"},
    KeyWords{KeyGroup::kPlayback, "toggleSingle", "",
             "switch single on or off (play one song, then stop)"},
    KeyWords{KeyGroup::kPlayback, "toggleCrossfade", "",
             "switch the crossfade between songs on or off"},
    // Moving around the list.
    KeyWords{KeyGroup::kMoving, "", "j, Down", "select the next row"},
    KeyWords{KeyGroup::kMoving, "", "k, Up", "select the previous row"},
    KeyWords{KeyGroup::kMoving, "", "g, Home", "select the first row"},
    KeyWords{KeyGroup::kMoving, "", "G, End", "select the last row"},
    KeyWords{KeyGroup::kMoving, "", "PageDown, Ctrl-F", "go one page down"},
    KeyWords{KeyGroup::kMoving, "", "PageUp, Ctrl-B", "go one page up"},
    KeyWords{KeyGroup::kMoving, "showChildrenContent", "",
             "open the selected folder or playlist, or play the selected song"},
    KeyWords{KeyGroup::kMoving, "showParentContent", "",
             "go back to the folder above, or to the list of playlists"},
    KeyWords{KeyGroup::kMoving, "jumpToPlaying", "",
             "show the queue with the playing song selected"},
    // Views.
    KeyWords{KeyGroup::kViews, "navigateToPlaylist", "", "show the queue"},
    KeyWords{KeyGroup::kViews, "navigateToFiles", "", "show the library's folders"},
    KeyWords{KeyGroup::kViews, "navigateToMostPlayed", "",
             "highlight Most Played in the navigation bar"},
    KeyWords{KeyGroup::kViews, "navigateToSearch", "", "show the last search's results"},
    KeyWords{KeyGroup::kViews, "navigateToPlaylists", "", "show the stored playlists"},
    KeyWords{KeyGroup::kViews, "showSongInfo", "",
             "show the selected song's tags, length, file and format"},
    KeyWords{KeyGroup::kViews, "showHelp", "", "show this list of keys"},
    KeyWords{KeyGroup::kViews, "updateDB", "", "ask the server to rescan the music library"},
    KeyWords{KeyGroup::kViews, "quit", "", "quit (in the filter: leave the filter)"},
    KeyWords{KeyGroup::kViews, "", "Escape",
             "leave the filter; close the song information or this list"},
    KeyWords{KeyGroup::kViews, "", "Ctrl-C", "quit, wherever the keys are"},
    // Search and filter.
    KeyWords{KeyGroup::kSearch, "FocusBuffSearch", "",
             "filter the folder shown as you type (in the folders view)"},
    KeyWords{KeyGroup::kSearch, "FocusSearch", "",
             "search artists, albums and titles; in the search bar:"},
    // The search bar's own keys, while it has the focus.
    KeyWords{KeyGroup::kSearch, "", "Enter", "show the results (in the filter: go to the matches)"},
    KeyWords{KeyGroup::kSearch, "", "Escape", "leave the search bar (and the filter)"},
    KeyWords{KeyGroup::kSearch, "", "Down, Ctrl-N", "select the next suggestion"},
    KeyWords{KeyGroup::kSearch, "", "Up, Ctrl-P, Shift-Tab", "select the previous suggestion"},
    KeyWords{KeyGroup::kSearch, "", "Tab", "take the selected suggestion"},
    KeyWords{KeyGroup::kSearch, "", "Left, Ctrl-B", "move one character back"},
    KeyWords{KeyGroup::kSearch, "", "Right, Ctrl-F", "move one character on"},
    KeyWords{KeyGroup::kSearch, "", "Alt-Left, Alt-B", "move one word back"},
    KeyWords{KeyGroup::kSearch, "", "Alt-Right, Alt-F", "move one word on"},
    KeyWords{KeyGroup::kSearch, "", "Home, Ctrl-A", "go to the start"},
    KeyWords{KeyGroup::kSearch, "", "End, Ctrl-E", "go to the end"},
    KeyWords{KeyGroup::kSearch, "", "Backspace", "delete the character before the cursor"},
    KeyWords{KeyGroup::kSearch, "", "Delete, Ctrl-D", "delete the character under the cursor"},
    KeyWords{KeyGroup::kSearch, "", "Ctrl-W", "delete the word before the cursor"},
    KeyWords{KeyGroup::kSearch, "", "Ctrl-K", "delete to the end"},
    KeyWords{KeyGroup::kSearch, "", "Ctrl-U", "delete everything"},
    // The queue and playlists.
    KeyWords{KeyGroup::kQueue, "addToPlaylist", "",
             "add the selected entry (a song, folder or stored playlist) to the queue"},
    KeyWords{KeyGroup::kQueue, "deleteSongFromPlaylist", "",
             "remove the selected song from the queue or the open playlist; delete the selected "
             "playlist (asks first)"},
    KeyWords{KeyGroup::kQueue, "clearPlaylist", "", "empty the queue"},
    KeyWords{KeyGroup::kQueue, "moveSongUp", "", "move the selected song up one place"},
    KeyWords{KeyGroup::kQueue, "moveSongDown", "", "move the selected song down one place"},
    KeyWords{KeyGroup::kQueue, "saveQueue", "",
             "save the queue as a stored playlist (asks for its name)"},
    KeyWords{KeyGroup::kQueue, "renamePlaylist", "", "rename the selected stored playlist"},
    // The mouse.
    KeyWords{KeyGroup::kMouse, "", "Click", "select the row; on the navigation bar, show the view"},
    KeyWords{KeyGroup::kMouse, "", "Double click", "open or play the row, as Enter does"},
    KeyWords{KeyGroup::kMouse, "", "Wheel", "scroll the list"},
    KeyWords{KeyGroup::kMouse, "", "Click on the bar", "go to that point of the song"},
};

// Whether `command` has an entry in KEY_WORDS.
constexpr bool HasWords(std::string_view command) {
  for (const KeyWords& entry : KEY_WORDS)
    if (entry.command == command) return true;
  return false;
}

// A key as the help shows it: "Enter", "Tab", "Space", "F1", or the character itself.
std::string KeyName(std::int32_t code);

// One line of help: the keys, and what they do.
struct KeyHelpLine {
  std::string keys;
  std::string_view words;
};

struct KeyHelpGroup {
  std::string_view title;
  std::vector<KeyHelpLine> lines;
};

// The help for a key map (character code to command name): every entry of KEY_WORDS under
// its group, a command with the keys the map gives it (built-in ones first, in their order),
// a command without any key left out, and the mouse group only when `mouse` is on.
std::vector<KeyHelpGroup> DescribeKeys(const std::unordered_map<std::int32_t, std::string>& keyMap,
                                       bool mouse);

}  // namespace config
