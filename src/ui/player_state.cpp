/*
 * Caches the current-song and status replies and asks the server again only when a flag marks them
 * stale. Generation counters grow on library or playlist changes. The change listener runs under
 * its own mutex.
 */
#include "ui/player_state.h"

#include <utility>

namespace ui {

void PlayerState::SetLive(bool live) {
  live_ = live;
  stale_ = true;
  timeStale_ = true;
}

void PlayerState::Changed(const std::vector<std::string>& what) {
  for (const std::string& part : what) {
    // Each matching name counts once, so a report naming both "database" and "update" raises the
    // generation by two.
    if (part == "database" || part == "update") ++library_;
    if (part == "stored_playlist" || part == "*") ++storedPlaylists_;
  }
  Invalidate();
  std::lock_guard lock(listenerMutex_);
  // Run under listenerMutex_, so SetChangeListener blocks until a running listener has returned.
  if (listener_) listener_(what);
}

void PlayerState::LibraryMoved() {
  ++library_;
  Invalidate();
}

void PlayerState::SetChangeListener(ChangeListener listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void PlayerState::Invalidate() {
  stale_ = true;
  timeStale_ = true;
}

void PlayerState::Tick() {
  // Only a playing song marks its time stale; a paused one keeps its replies.
  if (playing_) timeStale_ = true;
}

const PlayerState::Replies& PlayerState::Current(mpd::Connection& conn) {
  const bool live = live_;
  if (live && !stale_ && !timeStale_) return replies_;
  // Cleared before asking: a change reported while the replies travel asks again next time.
  // Only the time moved: the song is the same, the status is asked alone.
  const bool songToo = stale_.exchange(false) || !live || !replies_.song;
  timeStale_ = false;
  if (songToo) replies_.song = conn.Run("currentsong");
  // A failed "currentsong" skips "status" and stores an empty reply, so playing_ turns false.
  replies_.status = replies_.song ? conn.Run("status") : core::Result<mpd::Reply>(mpd::Reply{});
  playing_ = replies_.status && !replies_.status->empty() &&
             replies_.status->front().Get("state") == "play";
  return replies_;
}

bool PlayerState::FrameDue() const {
  return !live_ || stale_ || timeStale_ || playing_;
}

PlayerState& PLAYER() {
  static PlayerState state;
  return state;
}

}  // namespace ui
