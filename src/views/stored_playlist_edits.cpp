/*
 * Runs the stored-playlist edits that ask the user first: each Ask function opens a prompt, and
 * its answer runs the server command. Save and Rename share UnlessTaken, which lists the playlists
 * without counts, writes at once when the target name is free, and asks before replacing
 * otherwise. The list read then goes with the yes to the replace step. Every success tells
 * STORED_PLAYLISTS_VIEW it changed and sends a notification.
 */
#include "views/stored_playlist_edits.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "globals/globals.h"
#include "mpd/stored_playlists.h"
#include "views/prompt.h"
#include "views/stored_playlists_view.h"
#include "views/view.h"
#include "widgets/util.h"

namespace views {
namespace {

std::string Shown(const std::string& name) {
  return widgets::Escape(name);
}

// `failed`, then the server's reason.
void Refused(const std::string& failed, const core::Error& error) {
  // The server's message is escaped too, since the notification is tagged text.
  Send(failed + ": " + widgets::Escape(error.message));
}

// The stored playlists as the server has them now, without their song counts.
core::Result<std::vector<mpd::StoredPlaylist>> Existing() {
  return mpd::ListStoredPlaylists(*globals::Conn, /*withCounts=*/false);
}

bool Has(const std::vector<mpd::StoredPlaylist>& playlists, const std::string& name) {
  return std::ranges::any_of(playlists,
                             [&name](const mpd::StoredPlaylist& p) { return p.name == name; });
}

// Runs `write` as is when no playlist is called `name`; else asks whether to replace it
// first, and runs `replace` on yes.
void UnlessTaken(const std::string& name, const std::function<void()>& write,
                 const std::function<void(const std::vector<mpd::StoredPlaylist>&)>& replace) {
  auto existing = Existing();
  // When listing fails, nothing is written and no question is asked.
  if (!existing) return Refused("Could Not List the Playlists", existing.error());
  if (!Has(*existing, name)) return write();
  // The list is moved into the yes-callback, so the replace step uses the playlists as read before
  // the question, not a fresh list.
  AskYesNo("Replace playlist " + Shown(name) + "? (y/n)",
           [replace, existing = std::move(*existing)] { replace(existing); });
}

void Save(const std::string& name) {
  UnlessTaken(
      name,
      [name] {
        // Refused returns void, so `return Refused(...)` reports the failure and stops before
        // Changed and the success message.
        if (auto saved = globals::Conn->Run("save", {name}); !saved)
          return Refused("Could Not Save the Queue as " + Shown(name), saved.error());
        STORED_PLAYLISTS_VIEW.Changed();
        Send("Playlist Saved : " + Shown(name));
      },
      [name](const std::vector<mpd::StoredPlaylist>& existing) {
        if (auto replaced = mpd::ReplaceWithQueue(*globals::Conn, name, existing); !replaced)
          return Refused("Could Not Replace Playlist " + Shown(name), replaced.error());
        STORED_PLAYLISTS_VIEW.Changed();
        Send("Playlist Replaced : " + Shown(name));
      });
}

void Rename(const std::string& from, const std::string& to) {
  // Renaming to the same name does nothing and asks nothing.
  if (to == from) return;
  UnlessTaken(
      to,
      [from, to] {
        if (auto renamed = globals::Conn->Run("rename", {from, to}); !renamed)
          return Refused("Could Not Rename Playlist " + Shown(from), renamed.error());
        STORED_PLAYLISTS_VIEW.Changed();
        Send("Playlist Renamed : " + Shown(to));
      },
      [from, to](const std::vector<mpd::StoredPlaylist>& existing) {
        if (auto renamed = mpd::RenameOver(*globals::Conn, from, to, existing); !renamed)
          return Refused("Could Not Rename Playlist " + Shown(from), renamed.error());
        STORED_PLAYLISTS_VIEW.Changed();
        Send("Playlist Renamed : " + Shown(to));
      });
}

}  // namespace

void AskSaveQueue() {
  AskText("Save queue as", [](const std::string& name) {
    // An empty name, from Enter on an empty bar, saves nothing.
    if (!name.empty()) Save(name);
  });
}

void AskRenamePlaylist(const std::string& name) {
  AskText("Rename playlist " + Shown(name) + " as", [name](const std::string& to) {
    // An empty new name renames nothing.
    if (!to.empty()) Rename(name, to);
  });
}

void AskDeletePlaylist(const std::string& name) {
  AskYesNo("Delete playlist " + Shown(name) + "? (y/n)", [name] {
    // On failure the server's reason is shown and the view is not told of a change.
    if (auto removed = globals::Conn->Run("rm", {name}); !removed)
      return Refused("Could Not Delete Playlist " + Shown(name), removed.error());
    STORED_PLAYLISTS_VIEW.Changed();
    Send("Playlist Deleted : " + Shown(name));
  });
}

}  // namespace views
