#include "main/commands.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "client/playback.h"
#include "config/config.h"
#include "main/help_page.h"
#include "main/player_modes.h"
#include "main/song_info.h"
#include "views/file_view.h"
#include "views/playlist_view.h"
#include "views/search_view.h"
#include "views/stored_playlist_edits.h"
#include "views/stored_playlists_view.h"
#include "views/view.h"

namespace app {

CommandTable FuncMap;

void CommandTable::Add(std::string name, Procedure procedure) {
  entries_.emplace_back(std::move(name), std::move(procedure));
}

bool CommandTable::Run(std::string_view name) const {
  // A straight scan: a few dozen short names, looked up once per key press.
  for (const auto& [entryName, procedure] : entries_) {
    if (entryName == name) {
      procedure();
      return true;
    }
  }
  return false;
}

std::vector<std::string> CommandTable::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& entry : entries_) names.push_back(entry.first);
  return names;
}

namespace {

// A command that only asks the server for one thing: `failed` on a refusal, `succeeded`
// (when not empty) otherwise.
CommandTable::Procedure Simple(mpd::Connection& conn, client::NotificationSink& notify,
                               mpd::Command command, std::string failed,
                               std::string succeeded = {}) {
  return [&conn, &notify, command = std::move(command), failed = std::move(failed),
          succeeded = std::move(succeeded)] {
    if (!conn.Run(command))
      notify.Send(failed);
    else if (!succeeded.empty())
      notify.Send(succeeded);
  };
}

// Moves the server's volume, as it is at the press, by `step` within 0..100. A status that
// cannot be had and a refused change both show `failed`.
CommandTable::Procedure ChangeVolume(mpd::Connection& conn, client::NotificationSink& notify,
                                     int step, std::string failed) {
  return [&conn, &notify, step, failed = std::move(failed)] {
    const core::Result<mpd::Reply> status = StatusNow(conn);
    const int volume = status && !status->empty() ? VolumeOf(status->front()) : -1;
    if (!status || !conn.Run("setvol", {std::to_string(std::clamp(volume + step, 0, 100))}))
      notify.Send(failed);
  };
}

// A mode the server keeps, and how to switch it; texts left empty show nothing.
struct ModeSwitch {
  std::string statusKey;           // its value in "status"
  bool (*isOn)(std::string_view);  // what that value says
  mpd::Command turnOn;
  mpd::Command turnOff;
  std::string failed;
  std::string turnedOn;
  std::string turnedOff;
};

// Switches a mode from what the server's status says at the moment of the press, not from
// anything remembered: another client may have changed it since. A status that cannot be
// had and a refused switch both show `failed`.
CommandTable::Procedure ToggleFromStatus(mpd::Connection& conn, client::NotificationSink& notify,
                                         ModeSwitch mode) {
  return [&conn, &notify, mode = std::move(mode)] {
    const auto tell = [&notify](const std::string& text) {
      if (!text.empty()) notify.Send(text);
    };
    const core::Result<mpd::Reply> status = StatusNow(conn);
    if (!status) return tell(mode.failed);
    const bool on = mode.isOn(status->empty() ? "" : status->front().Get(mode.statusKey));
    if (!conn.Run(on ? mode.turnOff : mode.turnOn))
      tell(mode.failed);
    else
      tell(on ? mode.turnedOff : mode.turnedOn);
  };
}

// "consume" and "single" are "0" or "1", and may be "oneshot": anything set but "0" is on, so
// that the toggle turns it off.
bool FlagIsOn(std::string_view value) {
  return !value.empty() && value != "0";
}

// A mode the server reports as a flag under `key` and takes as "<key> 0|1"; `label` names it
// to the user ("Consume On", "Could Not Toggle Consume"). Without a label it switches without
// a word, for a mode the status bar shows (random, repeat).
ModeSwitch FlagSwitch(const std::string& key, bool (*isOn)(std::string_view),
                      const std::string& label = {}) {
  const auto say = [&label](const std::string& text) { return label.empty() ? label : text; };
  return {.statusKey = key,
          .isOn = isOn,
          .turnOn = {key, {"1"}},
          .turnOff = {key, {"0"}},
          .failed = say("Could Not Toggle " + label),
          .turnedOn = say(label + " On"),
          .turnedOff = say(label + " Off")};
}

// "xfade" is the crossfade in seconds; the server leaves it out while there is none.
bool CrossfadeIsOn(std::string_view value) {
  double seconds = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  return ec == std::errc() && seconds > 0;
}

// A queue operation: in any other view the key says it does nothing there.
CommandTable::Procedure OnQueue(client::NotificationSink& notify, std::function<void()> operation) {
  return [&notify, operation = std::move(operation)] {
    if (views::CurrentView != &views::PLAYLIST_VIEW)
      notify.Send("Not Allowed in this View");
    else
      operation();
  };
}

// The current view's operation, as it is when the key is pressed.
CommandTable::Procedure OnView(void (views::View::*operation)()) {
  return [operation] {
    if (views::CurrentView != nullptr) (views::CurrentView->*operation)();
  };
}

}  // namespace

CommandTable MakeFuncMap(mpd::Connection& connection, client::NotificationSink& notify,
                         ui::Application& screen) {
  mpd::Connection& conn = connection;
  CommandTable table;
  table.Add("showChildrenContent", OnView(&views::View::ShowChildrenContent));
  table.Add("togglePlayBack", client::TogglePlayBack);
  table.Add("showParentContent", OnView(&views::View::ShowParentContent));
  table.Add("nextSong", Simple(conn, notify, {"next", {}}, "Could not Select the Next Song"));
  table.Add("clearPlaylist", Simple(conn, notify, {"clear", {}}, "Could not Clear the Playlist",
                                    "Playlist Cleared"));
  table.Add("previousSong",
            Simple(conn, notify, {"previous", {}}, "Could Not Select the Previous Song"));
  table.Add("addToPlaylist", OnView(&views::View::AddToPlaylist));
  table.Add("toggleRandom", ToggleFromStatus(conn, notify, FlagSwitch("random", ParseBool)));
  table.Add("toggleRepeat", ToggleFromStatus(conn, notify, FlagSwitch("repeat", ParseBool)));
  table.Add("decreaseVolume", ChangeVolume(conn, notify, -10, "Could Not Decrease the Volume"));
  table.Add("increaseVolume", ChangeVolume(conn, notify, +10, "Could Not Increase the Volume"));
  table.Add("navigateToFiles", views::NavigateToFiles);
  const auto showQueue = [&screen] {
    views::SetCurrentView(views::PLAYLIST_VIEW);
    screen.Navbar->Select(0, 0);
    views::PLAYLIST_VIEW.UpdateForKeys(*screen.ExpandedView);
  };
  table.Add("navigateToPlaylist", showQueue);
  // Only the navigation bar moves: the table keeps showing the view it showed.
  table.Add("navigateToMostPlayed", [&screen] { screen.Navbar->Select(2, 0); });
  table.Add("navigateToSearch", views::NavigateToSearch);
  table.Add("quit", OnView(&views::View::Quit));
  table.Add("stop",
            Simple(conn, notify, {"stop", {}}, "Could not Stop the Playback", "Playback Stopped"));
  // The whole library; the job number in the answer is of no use here.
  table.Add("updateDB", Simple(conn, notify, {"update", {""}}, "Could Not Update the Database",
                               "Database Updated"));
  table.Add("deleteSongFromPlaylist", OnView(&views::View::DeleteSongFromPlaylist));
  table.Add("FocusSearch", [&screen] { screen.App->SetFocus(screen.SearchBar); });
  table.Add("FocusBuffSearch", OnView(&views::View::FocusBuffSearchView));
  table.Add("seekForward", Simple(conn, notify, {"seekcur", {"+5"}}, "Could Not Seek Forward",
                                  "Moved 5 Seconds Forward"));
  table.Add("seekBackward", Simple(conn, notify, {"seekcur", {"-5"}}, "Could Not Seek Backward",
                                   "Moved 5 Seconds Back"));
  table.Add("toggleConsume",
            ToggleFromStatus(conn, notify, FlagSwitch("consume", FlagIsOn, "Consume")));
  table.Add("toggleSingle",
            ToggleFromStatus(conn, notify, FlagSwitch("single", FlagIsOn, "Single")));
  // The length switched on is read once, like every setting.
  const std::string seconds = std::to_string(config::GetInt("CROSSFADE"));
  table.Add("toggleCrossfade", ToggleFromStatus(conn, notify,
                                                ModeSwitch{.statusKey = "xfade",
                                                           .isOn = CrossfadeIsOn,
                                                           .turnOn = {"crossfade", {seconds}},
                                                           .turnOff = {"crossfade", {"0"}},
                                                           .failed = "Could Not Toggle Crossfade",
                                                           .turnedOn = "Crossfade On",
                                                           .turnedOff = "Crossfade Off"}));
  // From any view: the queue comes first, so that the row can be shown.
  table.Add("jumpToPlaying", [showQueue] {
    if (views::CurrentView != &views::PLAYLIST_VIEW) showQueue();
    views::PLAYLIST_VIEW.SelectPlaying();
  });
  table.Add("moveSongUp", OnQueue(notify, [] { views::PLAYLIST_VIEW.MoveSelectedSong(-1); }));
  table.Add("moveSongDown", OnQueue(notify, [] { views::PLAYLIST_VIEW.MoveSelectedSong(+1); }));
  table.Add("showSongInfo", [&conn, &notify, &screen] { ShowSongInfo(screen, conn, notify); });
  table.Add("showHelp", [&screen] { ShowHelp(screen); });
  table.Add("navigateToPlaylists", views::NavigateToStoredPlaylists);
  table.Add("saveQueue", OnQueue(notify, views::AskSaveQueue));
  // Only a playlist of the list has a name to change.
  table.Add("renamePlaylist", [&notify] {
    const std::optional<std::string> name = views::CurrentView == &views::STORED_PLAYLISTS_VIEW
                                                ? views::STORED_PLAYLISTS_VIEW.SelectedPlaylist()
                                                : std::nullopt;
    if (!name)
      notify.Send("Not Allowed in this View");
    else
      views::AskRenamePlaylist(*name);
  });
  return table;
}

}  // namespace app
