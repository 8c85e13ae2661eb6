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
// One relisting at a time: changes reported while one runs (or while its library waits for
// the loop) make one more after it, however many they are. So there are never more than the
// library in use, the one being listed, and, for the moment of the swap, the old one.
//
// Owns its thread and, while it lists, its connection. Changed may be called from any
// thread and never waits; the destructor gives up a connect or hurries a relisting under way
// (the program is on its way out) and joins. The handed-over library is swapped in by `swap`
// on whatever thread runs what `post` is given (the event loop); what `post` drops unrun is
// not swapped.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/indexed_library.h"
#include "client/library_filer.h"
#include "main/library_listing.h"
#include "mpd/connection.h"
#include "ui/app.h"

namespace app {

class LibraryRefresher {
 public:
  // Runs a function on the event loop, never waiting (widgets::Application::Post).
  using Post = std::function<void(std::function<void()>)>;
  // Puts `listed` in place of the library in use, leaving it the old one.
  using Swap = std::function<void(client::IndexedLibrary& listed)>;
  // Hears of each library listed, before it goes to the loop (to keep it on disk).
  using Listed =
      std::function<void(const client::IndexedLibrary& listed, const LibraryStats& stats)>;

  // How long the relisting connection may take to connect (the way out does not wait for it).
  static constexpr std::chrono::milliseconds kConnectTimeout{1'000};
  // How long after a change the refresher leaves the server to the screen, which asks it for
  // the player's state at once, before its own first requests keep the server busy (the
  // first "stats" after a change makes mpd count its whole library).
  static constexpr std::chrono::milliseconds kSettle{100};

  // Lists from the server at `address`, whose database was last updated at `updated` (as
  // "stats" said before the library in use was listed), and hands each new library to `swap`
  // through `post`, telling `listed` first. Each piece of work starts `settle` after the
  // change that asked for it.
  LibraryRefresher(mpd::Address address, std::string updated, Post post, Swap swap,
                   std::chrono::milliseconds settle = kSettle, Listed listed = {});
  ~LibraryRefresher();
  LibraryRefresher(const LibraryRefresher&) = delete;
  LibraryRefresher& operator=(const LibraryRefresher&) = delete;

  // The server named what changed: "database" lists again; "*" asks "stats" first and lists
  // again only when "db_update" moved.
  void Changed(const std::vector<std::string>& what);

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
  // The library listed on `conn`; none when the listing failed.
  Filed List(mpd::Connection& conn, const LibraryStats& stats);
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
  const Post post_;
  const Swap swap_;
  const Listed listed_;
  const std::chrono::milliseconds settle_;
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable_any wake_;
  Work pending_ = Work::kNone;
  bool busy_ = false;
  std::shared_ptr<mpd::Connection> connection_;  // the relisting's, while it runs
  std::jthread thread_;                          // last: started once the rest exists
};

// The refresher of the running program: its libraries go to the loop of `screen`, which puts
// them in place (TakeNewLibrary), after `onListed` heard of them, and it hears of the
// server's changes through ui::PLAYER() for as long as it lives.
class ScreenRefresh {
 public:
  ScreenRefresh(ui::Application& screen, mpd::Address address, std::string updated,
                LibraryRefresher::Listed onListed = {});
  ~ScreenRefresh();
  ScreenRefresh(const ScreenRefresh&) = delete;
  ScreenRefresh& operator=(const ScreenRefresh&) = delete;

 private:
  LibraryRefresher refresher_;
};

}  // namespace app
