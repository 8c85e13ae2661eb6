/*
 * Runs stored-playlist reads on a worker thread. The thread waits on wake_ for the one pending
 * Read, takes it under mutex_, answers it over its own connection, and hands every result to the
 * loop through post_. Ask overwrites the pending read and moves wanted_ to its ticket, while
 * Forget clears both. ReadList checks Wanted between count chunks, so a newer ticket cuts it
 * short. Connected opens the connection lazily, reconnects it after a loss, and publishes it under
 * the mutex so the destructor can hurry it. ScreenPlaylists lives on the loop: it keeps the view's
 * latest ask and hands it to the reader only from a task posted inside a drawn frame.
 */
#include "main/stored_playlist_reader.h"

#include <pthread.h>

#include <csignal>
#include <span>
#include <utility>

#include "main/library_listing.h"

namespace app {

StoredPlaylistReader::StoredPlaylistReader(mpd::Address address, Post post, Answers answers,
                                           Limit limit)
    : address_(std::move(address)),
      post_(std::move(post)),
      answers_(std::move(answers)),
      limit_(std::move(limit)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

// request_stop wakes the wait in Run and makes Connected refuse to publish a new connection.
// thread_ is the last member, so it is destroyed, and joined, first, before connection_ goes away.
StoredPlaylistReader::~StoredPlaylistReader() {
  thread_.request_stop();
  std::lock_guard lock(mutex_);
  // A read under way gives up at its next wait on the server, and so does every later one.
  if (connection_) connection_->Hurry(std::chrono::milliseconds(0));
}

void StoredPlaylistReader::Ask(unsigned ticket, std::optional<std::string> playlist) {
  {
    std::lock_guard lock(mutex_);
    // Replaces any read still waiting. wanted_ moves to the new ticket at once, so a list read
    // under way stops at its next chunk.
    waiting_ = Read{ticket, std::move(playlist)};
    wanted_ = ticket;
  }
  wake_.notify_all();
}

void StoredPlaylistReader::Forget() {
  std::lock_guard lock(mutex_);
  // Tickets are never 0, so after this every Wanted check fails.
  waiting_.reset();
  wanted_ = 0;
}

bool StoredPlaylistReader::Wanted(unsigned ticket) const {
  std::lock_guard lock(mutex_);
  return wanted_ == ticket;
}

void StoredPlaylistReader::Run(std::stop_token stop) {
  // A server that hangs up while a request goes out is a lost connection, not a signal that
  // ends whatever program runs the reader.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    Read read;
    {
      std::unique_lock lock(mutex_);
      // This returns false only when a stop is requested with nothing waiting, which ends the
      // thread.
      if (!wake_.wait(lock, stop, [this] { return waiting_.has_value(); })) return;
      // Emptying waiting_ here lets the next Ask be seen as a new read.
      read = std::move(*std::exchange(waiting_, std::nullopt));
    }
    Answer(read, stop);
  }
}

void StoredPlaylistReader::Answer(const Read& read, std::stop_token stop) {
  const core::Result<mpd::Connection*> conn = Connected(stop);
  // Once stopping, the read is dropped and nothing is posted.
  if (stop.stop_requested()) return;
  if (!conn) {
    // A connect failure is answered through the callback that matches the read, with lost set to
    // true.
    if (read.playlist)
      post_([f = answers_.songs, ticket = read.ticket, error = conn.error()] {
        f(ticket, std::unexpected(error), true);
      });
    else
      post_([f = answers_.list, ticket = read.ticket, error = conn.error()] {
        f(ticket, std::unexpected(error), true);
      });
    return;
  }
  if (read.playlist)
    ReadSongs(**conn, read);
  else
    ReadList(**conn, read.ticket);
}

void StoredPlaylistReader::ReadList(mpd::Connection& conn, unsigned ticket) {
  auto names = mpd::ListStoredPlaylists(conn, /*withCounts=*/false);
  // lost is true only when the request failed and the connection is also down; a refusal on a live
  // connection gives false. names is captured by copy because it is used again below.
  post_([f = answers_.list, ticket, names, lost = !names && !conn.Connected()] {
    f(ticket, names, lost);
  });
  if (!names) return;
  const auto chunks = mpd::CountChunks(names->size());
  // With no playlists there are no chunks, so a single done answer with first 0 and no counts ends
  // the read.
  if (chunks.empty()) {
    post_([f = answers_.counts, ticket] { f(ticket, 0, {}, true); });
    return;
  }
  for (const auto& [begin, end] : chunks) {
    // The names are in; the rest is left to a newer read.
    if (!Wanted(ticket)) return;
    const std::span<const mpd::StoredPlaylist> part(names->data() + begin, end - begin);
    auto counts = mpd::CountSongs(conn, part);
    // A failed chunk also ends the read, posting empty counts with done set.
    const bool done = !counts || end == names->size();
    post_([f = answers_.counts, ticket, first = begin,
           counts = counts ? std::move(*counts) : std::vector<std::size_t>(),
           done] { f(ticket, first, counts, done); });
    if (done) return;
  }
}

void StoredPlaylistReader::ReadSongs(mpd::Connection& conn, const Read& read) {
  auto songs = mpd::ReadStoredPlaylist(conn, *read.playlist);
  // The same rule as for the list: lost only when the connection dropped.
  const bool lost = !songs && !conn.Connected();
  post_([f = answers_.songs, ticket = read.ticket, songs = std::move(songs), lost]() mutable {
    f(ticket, std::move(songs), lost);
  });
}

core::Result<mpd::Connection*> StoredPlaylistReader::Connected(std::stop_token stop) {
  if (connection_ && connection_->Connected()) return connection_.get();
  // Lost with the server: made again to the same address, with the same limits.
  if (connection_) {
    if (auto again = connection_->Reconnect(stop); !again) return std::unexpected(again.error());
    return connection_.get();
  }
  auto opened = mpd::Connection::Open(address_, kConnectTimeout, stop);
  if (!opened) return std::unexpected(opened.error());
  std::shared_ptr<mpd::Connection> conn = std::move(*opened);
  // The connect uses kConnectTimeout; the requests after it use the default timeout.
  conn->SetTimeout(mpd::Connection::kDefaultTimeout);
  if (limit_) limit_(*conn);
  // Publishing under the lock orders this against the destructor. If the stop came first, the new
  // connection is dropped here; if it comes later, the destructor finds connection_ and hurries
  // it.
  std::lock_guard lock(mutex_);
  if (stop.stop_requested()) return core::Fail("the program is on its way out");
  connection_ = std::move(conn);
  return connection_.get();
}

ScreenPlaylists::ScreenPlaylists(widgets::Application& app, mpd::Address address)
    : app_(app),
      reader_(
          std::move(address), [&app](std::function<void()> f) { app.Post(std::move(f)); },
          {.list =
               [&app](unsigned ticket, core::Result<std::vector<mpd::StoredPlaylist>> list,
                      bool lost) {
                 if (views::STORED_PLAYLISTS_VIEW.ListRead(ticket, std::move(list), lost))
                   app.DrawNow();
               },
           .counts =
               [&app](unsigned ticket, std::size_t first, std::vector<std::size_t> counts,
                      bool done) {
                 if (views::STORED_PLAYLISTS_VIEW.CountsRead(ticket, first, counts, done))
                   app.DrawNow();
               },
           .songs =
               [&app](unsigned ticket, core::Result<mpd::Reply> songs, bool lost) {
                 if (views::STORED_PLAYLISTS_VIEW.SongsRead(ticket, std::move(songs), lost))
                   app.DrawNow();
               }},
          LimitRequests) {
  // Registers with the view for this object's lifetime; the destructor unhooks it.
  views::SetStoredPlaylistReads(this);
}

ScreenPlaylists::~ScreenPlaylists() {
  views::SetStoredPlaylistReads(nullptr);
}

void ScreenPlaylists::Ask(unsigned ticket, std::optional<std::string> playlist) {
  // Only the latest ask is kept, and nothing goes out until a frame is drawn.
  asked_ = Asked{ticket, std::move(playlist)};
}

void ScreenPlaylists::Forget() {
  asked_.reset();
  // Cancels both the ask not yet sent and any read the reader still wants.
  reader_.Forget();
}

void ScreenPlaylists::FrameDrawn() {
  // sending_ keeps one posted task per pending send, however many frames are drawn before it runs.
  if (!asked_ || std::exchange(sending_, true)) return;
  // Posted from inside the frame: it runs once the frame is done.
  app_.Post([this] {
    sending_ = false;
    if (!asked_) return;
    // asked_ is read when the task runs, so an Ask made after the frame goes out with it, and a
    // Forget in between cancels it.
    reader_.Ask(asked_->ticket, std::move(asked_->playlist));
    asked_.reset();
  });
}

}  // namespace app
