#pragma once

// The player as the server last described it: the current song and the status. While the
// server's changes are reported as they happen (an idle watcher calls SetLive and Changed),
// the last replies are kept until something changes: a change the server reports, a command
// the user ran, or the once-a-second tick while a song plays (its time moves, and only the
// status is asked). A frame for a key that changed nothing then asks the server nothing, and
// a screen at rest is not drawn at all. Without that news (before the watcher is up, while
// its connection is lost, or from a server that cannot wait in idle) nothing tells when the
// player changed, so every draw asks again.
//
// SetLive, Changed, LibraryMoved, SetChangeListener and FrameDue may be called from any
// thread; the rest runs on the event loop.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace ui {

class PlayerState {
 public:
  // The server's changes come as they happen from now on (true), or no longer (false).
  void SetLive(bool live);
  bool Live() const { return live_; }

  // The server named what changed: "player", "mixer", "options", "playlist", "database",
  // "update", ...; "*" for anything.
  void Changed(const std::vector<std::string>& what);
  // Tells `listener` too what the server names at each Changed, on Changed's thread (it must
  // not wait); null: nobody. Once it returns, the listener it replaced is not running.
  using ChangeListener = std::function<void(const std::vector<std::string>&)>;
  void SetChangeListener(ChangeListener listener);
  // Something the user did may have changed the player.
  void Invalidate();
  // The once-a-second tick: a playing song's time has moved.
  void Tick();

  struct Replies {
    core::Result<mpd::Reply> song = mpd::Reply{};
    core::Result<mpd::Reply> status = mpd::Reply{};
  };
  // The current song and the status: the last replies while they cannot have changed, else
  // asked anew on `conn` ("currentsong", then "status").
  const Replies& Current(mpd::Connection& conn);
  // The last replies, whatever happened since (empty before the first Current).
  const Replies& Last() const { return replies_; }

  // Whether the tick is to draw a frame: always without news of changes; else when something
  // changed, or a song plays.
  bool FrameDue() const;
  // Whether, as far as the server has said, nothing but a playing song's time has moved
  // since the last replies.
  bool OnlyTheTimeMoves() const { return live_ && !stale_ && playing_; }
  // Whether the last status said a song plays.
  bool Playing() const { return playing_; }

  // A number that grows whenever the library may have changed: "database", "update", or
  // LibraryMoved. A "*" alone does not move it: it comes at every start of the change
  // watcher, and the database behind it is most often the one already read.
  unsigned LibraryGeneration() const { return library_; }
  // The database was updated while no change was reported (its "db_update" moved since the
  // library in hand was listed): what was read of it may be out of date.
  void LibraryMoved();
  // A number that grows whenever the stored playlists may have changed ("stored_playlist",
  // "*").
  unsigned StoredPlaylistsGeneration() const { return storedPlaylists_; }

 private:
  std::atomic<bool> live_{false};
  std::atomic<bool> stale_{true};      // anything may have changed
  std::atomic<bool> timeStale_{true};  // the playing song's time moved
  std::atomic<bool> playing_{false};
  std::atomic<unsigned> library_{0};
  std::atomic<unsigned> storedPlaylists_{0};
  std::mutex listenerMutex_;  // held while the listener runs, so that unhooking waits for it
  ChangeListener listener_;
  Replies replies_;
};

// The one the screen uses.
PlayerState& PLAYER();

}  // namespace ui
