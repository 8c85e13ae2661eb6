#pragma once

// Keeps the library up with the server's database. When the server reports that its
// database changed ("database"), the library is listed again, the same way start-up lists
// it (see library_listing.h), on a connection and a thread of its own, so that keys and
// draws never wait for it; then the loop puts the new library in place of the old one in one
// step, and the old one is freed here, off the loop, its memory given back to the system.
// When the server may have changed unheard (the change watcher's connection was made again:
// "*"), the time of its database's last update ("stats": "db_update") tells whether to list
// again: it is recorded for the library in hand at each listing, so that a reconnect to an
// unchanged database costs one "stats" and nothing more.
//
// At start-up the refresher also makes the first library (ListNow): the screen comes up
// beside it, and the loop takes the library in as it takes every later one. A first listing
// that fails while the server still answers is reported (see Failed); one that fails because
// the server went away is made again once it is back, as any relisting would be.
//
// One relisting at a time: changes reported while one runs (or while its library waits for
// the loop) make one more after it, however many they are. So there are never more than the
// library in use, the one being listed, and, for the moment of the swap, the old one.
//
// Owns its thread and, while it lists, its connection. Changed may be called from any
// thread and never waits; the destructor gives up a connect or hurries a relisting under way
// (the program is on its way out) and joins. The handed-over library is swapped in by `swap`
// on whatever thread runs what `post` is given (the event loop); what `post` drops unrun is
// not swapped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/indexed_library.h"
#include "client/library_filer.h"
#include "core/error.h"
#include "main/library_cache.h"
#include "main/library_listing.h"
#include "main/loop_beat.h"
#include "mpd/connection.h"
#include "ui/app.h"

namespace app {

class LibraryRefresher {
 public:
  // Runs a function on the event loop, never waiting (widgets::Application::Post).
  using Post = std::function<void(std::function<void()>)>;
  // Puts `listed` in place of the library in use, leaving it the old one.
  using Swap = std::function<void(client::IndexedLibrary& listed)>;
  // Told, through `post`, why the first library could not be listed from a server that still
  // answers (it refused the listing, or the listing outgrew the most a reply may hold).
  using Failed = std::function<void(const core::Error& why)>;
  // Hears of each library listed once it is in place (to keep it on disk, which takes a while
  // the screen need not wait for), on the refresher's thread, which hands over no other
  // library meanwhile: the library stays, and the loop only reads it.
  using OnListed =
      std::function<void(const client::LibraryView& listed, const LibraryStats& stats)>;
  // The library kept from an earlier run for the database `stats` describes, if any: taken
  // in place of the first listing.
  using ReadKept = std::function<std::optional<client::IndexedLibrary>(const LibraryStats& stats)>;
  // Gets ready what `readKept` will be asked for (reads the file ahead of the server's
  // "stats"): run on the refresher's thread as soon as it starts.
  using ReadAhead = std::function<void()>;
  // Told, on the refresher's thread, that a "*" check found the database updated unheard
  // ("db_update" moved since the library in hand was listed), before it lists again: what
  // else was read of the database (the queue's tags) may be out of date too.
  using Moved = std::function<void()>;

  // How long the relisting connection may take to connect (the way out does not wait for it).
  static constexpr std::chrono::milliseconds kConnectTimeout{1'000};
  // How long after a change the refresher leaves the server to the screen, which asks it for
  // the player's state at once, before its own first requests keep the server busy (the
  // first "stats" after a change makes mpd count its whole library).
  static constexpr std::chrono::milliseconds kSettle{100};

  // Lists from the server at `address`, whose database was last updated at `updated` (as
  // "stats" said before the library in use was listed), and hands each new library to `swap`
  // through `post`, telling `onListed` first. Each piece of work starts `settle` after the
  // change that asked for it. The first library comes from `readKept` when it has one, which
  // `readAhead` gets ready while the program starts.
  LibraryRefresher(mpd::Address address, std::string updated, Post post, Swap swap,
                   std::chrono::milliseconds settle = kSettle, OnListed onListed = {},
                   ReadKept readKept = {}, ReadAhead readAhead = {}, Moved moved = {});
  ~LibraryRefresher();
  LibraryRefresher(const LibraryRefresher&) = delete;
  LibraryRefresher& operator=(const LibraryRefresher&) = delete;

  // The server named what changed: "database" lists again; "*" asks "stats" first and lists
  // again only when "db_update" moved.
  void Changed(const std::vector<std::string>& what);

  // Lists at once, without waiting for the server to settle: the first library, for a
  // program that has none yet. Until one has been swapped in, every check lists, and a
  // listing that fails while the server answers goes to `failed` (null: nowhere).
  void ListNow(Failed failed);

  // The songs the listing under way has read so far (the last listing's count once it is
  // over); from any thread.
  std::size_t Listed() const { return listed_.load(std::memory_order_relaxed); }

  // Whether nothing is left to do: no relisting under way, waiting for the loop, or asked
  // for. For tests, which poll it.
  bool Idle() const;

 private:
  // What is asked of the thread: nothing, the "db_update" check, or a relisting; a stronger
  // one takes the place of a weaker one.
  enum class Work { kNone, kCheck, kList };
  struct Handoff;
  // A library listed anew, and its filer, whose thread keeps the library's memory apart
  // until it is freed (see LibraryFiler).
  struct Filed {
    std::unique_ptr<client::Library> library;
    std::unique_ptr<client::LibraryFiler> filer;
  };

  void Run(std::stop_token stop);
  // One piece of work, on the thread.
  void Refresh(Work work, std::stop_token stop);
  // The library listed on `conn`; none when the listing failed, with why in `failure`.
  Filed List(mpd::Connection& conn, const LibraryStats& stats, core::Error& failure);
  // The first library as kept from an earlier run for the database `stats` describes.
  std::optional<client::IndexedLibrary> Kept(const LibraryStats& stats);
  // Hands `library`, of the database `stats` describes and filed by `filer` (none for a
  // kept one), to the loop, and lets go of what is left over off the loop; then tells
  // `onListed` of `listed`, the view of `library` (none: not told).
  void PutInPlace(client::IndexedLibrary& library, const LibraryStats& stats,
                  std::unique_ptr<client::LibraryFiler> filer, std::stop_token stop,
                  const client::LibraryView* listed = nullptr);
  // A listing failed with `why` while the first library is still to come: reported, unless
  // the server no longer answers (then its comeback lists again).
  void FirstListingFailed(const core::Error& why, std::stop_token stop);
  // Hands `listed` to the loop and waits until it has been swapped in (true) or the program
  // ends; `listed` holds then what is left over: the old library, or the unused new one.
  bool HandOver(client::IndexedLibrary& listed, std::stop_token stop);
  // Makes `conn` the connection the destructor hurries (null: none); false, and not made so,
  // when the program is already on its way out.
  bool Track(std::shared_ptr<mpd::Connection> conn, std::stop_token stop);

  const mpd::Address address_;
  // The thread's: "db_update" of the library in use, and the filer that filed it (none for
  // start-up's).
  std::string updated_;
  std::unique_ptr<client::LibraryFiler> filerInUse_;
  std::atomic<std::size_t> listed_{0};
  const Post post_;
  const Swap swap_;
  const OnListed onListed_;
  const ReadKept readKept_;
  const ReadAhead readAhead_;
  const Moved moved_;
  const std::chrono::milliseconds settle_;
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable_any wake_;
  Work pending_ = Work::kNone;
  bool busy_ = false;
  bool hurry_ = false;     // the next piece of work starts without settling
  bool mustList_ = false;  // no library listed yet: checks list, failures are reported
  Failed failed_;
  std::shared_ptr<mpd::Connection> connection_;  // the relisting's, while it runs
  std::jthread thread_;                          // last: started once the rest exists
};

// The refresher of the running program: its libraries go to the loop of `screen`, which puts
// them in place (TakeNewLibrary), and it hears of the server's changes through ui::PLAYER()
// for as long as it lives, after `onListed` heard of them. Made before the loop runs, on the
// thread that runs it.
class ScreenRefresh {
 public:
  // How often the loading line's count follows the listing.
  static constexpr std::chrono::milliseconds kProgressEvery{250};

  // `updated`: as for LibraryRefresher, of the library in use (empty for none yet).
  // `cache` (none: no cache) gives the first library when it kept one of the server's
  // database, read from the moment this is made, and keeps every library listed once it is
  // in place.
  ScreenRefresh(ui::Application& screen, mpd::Address address, std::string updated,
                LibraryCache* cache = nullptr);
  ~ScreenRefresh();
  ScreenRefresh(const ScreenRefresh&) = delete;
  ScreenRefresh& operator=(const ScreenRefresh&) = delete;

  // The first library, for a program that starts without one: listed once the loop has
  // drawn its first frame (whose requests come first at the server), while the folders and
  // the search show how many songs have come so far. A listing the server refuses goes to
  // `failed`, on the loop.
  void ListFirst(LibraryRefresher::Failed failed);

 private:
  // On the loop: the count of songs listed so far, drawn where the loading line shows.
  void ShowProgress();

  ui::Application& screen_;
  LibraryRefresher refresher_;
  LoopBeat progress_;
};

}  // namespace app
