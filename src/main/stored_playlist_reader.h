#pragma once

// Reads the stored playlists on a connection and a thread of its own, so that the event loop
// never waits for them: the list ("listplaylists"), then the song counts a chunk at a time
// (see mpd::CountChunks: the first counts come after a few dozen of the server's steps
// rather than after all of them), or the songs of one playlist ("listplaylistinfo"). Each
// answer goes to the loop through `post`, under the ticket of the read it answers.
//
// One read at a time. A read asked replaces the one waiting to start; one under way stops at
// its next chunk once it is no longer wanted (a newer read, or Forget), its answers so far
// already posted (the loop drops those it no longer wants). The connection is opened at the
// first read and kept; when the server went away, the next read connects again, so that the
// reader follows the program's reconnects without ever retrying on its own.
//
// Ask and Forget may be called from any thread and never wait; the answers run on whatever
// thread runs what `post` is given (the event loop), and what `post` drops unrun is lost. The
// destructor gives up a connect or hurries a read under way (the program is on its way out)
// and joins.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"
#include "mpd/stored_playlists.h"
#include "views/stored_playlists_view.h"
#include "widgets/application.h"

namespace app {

class StoredPlaylistReader {
 public:
  // Runs a function on the event loop, never waiting (widgets::Application::Post).
  using Post = std::function<void(std::function<void()>)>;
  // Where the answers go, through `post`. `lost`: the read failed because the server went
  // away (or could not be reached), not because it refused.
  struct Answers {
    // The names and times of the playlists, sorted, none counted yet; or why not.
    std::function<void(unsigned ticket, core::Result<std::vector<mpd::StoredPlaylist>> list,
                       bool lost)>
        list;
    // The counts of the list's playlists from `first` on; `done` on the last chunk, and on a
    // chunk that failed (empty then), which ends the read.
    std::function<void(unsigned ticket, std::size_t first, std::vector<std::size_t> counts,
                       bool done)>
        counts;
    // The songs of the playlist asked for, in its order; or why not.
    std::function<void(unsigned ticket, core::Result<mpd::Reply> songs, bool lost)> songs;
  };
  // Sets a new connection's limits (the tags the program shows, the deadline, the most a
  // reply may hold), as every connection of the program has them.
  using Limit = std::function<void(mpd::Connection&)>;

  // How long a connect may take (the way out does not wait for it).
  static constexpr std::chrono::milliseconds kConnectTimeout{1'000};

  // Reads from the server at `address` (its password sent first, as on every connection).
  StoredPlaylistReader(mpd::Address address, Post post, Answers answers, Limit limit = {});
  ~StoredPlaylistReader();
  StoredPlaylistReader(const StoredPlaylistReader&) = delete;
  StoredPlaylistReader& operator=(const StoredPlaylistReader&) = delete;

  // Reads the list (no name) or the songs of playlist `playlist`, answered under `ticket`
  // (not 0), in place of any read asked before.
  void Ask(unsigned ticket, std::optional<std::string> playlist);
  // No read is wanted any more.
  void Forget();

 private:
  struct Read {
    unsigned ticket = 0;
    std::optional<std::string> playlist;
  };

  void Run(std::stop_token stop);
  void Answer(const Read& read, std::stop_token stop);
  void ReadList(mpd::Connection& conn, unsigned ticket);
  void ReadSongs(mpd::Connection& conn, const Read& read);
  // The connection, opened (or opened again) if need be; none when the server cannot be
  // reached, or the program is on its way out.
  core::Result<mpd::Connection*> Connected(std::stop_token stop);
  // Whether the read of `ticket` is still the one wanted.
  bool Wanted(unsigned ticket) const;

  const mpd::Address address_;
  const Post post_;
  const Answers answers_;
  const Limit limit_;
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable_any wake_;
  std::optional<Read> waiting_;  // asked, not started yet
  unsigned wanted_ = 0;          // the ticket of the read wanted now; 0: none
  // The thread's; set under the lock, so that the destructor can hurry it.
  std::shared_ptr<mpd::Connection> connection_;
  std::jthread thread_;  // last: started once the rest exists
};

// The reader of the running program, hooked into the stored playlists view for as long as it
// lives: its answers go to the view on the loop of `app`, and each one the view shows is
// drawn at once. A read the view asks for goes out once the frame that asked it has been
// drawn: the server serves one client at a time, and the frame's own requests (the status,
// after a key) must not wait behind a long read. Made and destroyed on the loop's thread,
// around the loop's run; everything else on the loop.
class ScreenPlaylists final : public views::StoredPlaylistReads {
 public:
  ScreenPlaylists(widgets::Application& app, mpd::Address address);
  ~ScreenPlaylists() override;
  ScreenPlaylists(const ScreenPlaylists&) = delete;
  ScreenPlaylists& operator=(const ScreenPlaylists&) = delete;

  void Ask(unsigned ticket, std::optional<std::string> playlist) override;
  void Forget() override;
  // Inside each whole frame, once the main table is filled: the read asked for it (if any)
  // goes out after the frame.
  void FrameDrawn();

 private:
  struct Asked {
    unsigned ticket;
    std::optional<std::string> playlist;
  };

  widgets::Application& app_;
  std::optional<Asked> asked_;   // not sent yet
  bool sending_ = false;         // a frame has posted the sending
  StoredPlaylistReader reader_;  // last: its thread goes first
};

}  // namespace app
