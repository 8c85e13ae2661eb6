#include "main/library_refresh.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "client/library_filer.h"
#include "main/library_swap.h"
#include "ui/library_load.h"
#include "ui/player_state.h"
#include "views/file_view.h"
#include "views/search_view.h"
#include "views/view.h"

namespace app {
namespace {

// How much nicer than the program a relisting's filing thread runs (not the first listing's,
// which the user waits for), which does most of its work: on a busy machine the event loop
// and the server come first. The refresher's own thread keeps the program's priority: it
// frees old libraries and gives their memory back, holding the allocator's locks, which the
// loop must never wait for behind a thread that gets no time to run.
constexpr int kNicer = 10;

void LowerPriority() {
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, self, std::min(now + kNicer, 19));
}

}  // namespace

// A new library on its way to the loop. The loop swaps it in under the lock, unless the
// refresher gave up waiting (the program is on its way out) before it came to it.
struct LibraryRefresher::Handoff {
  std::mutex mutex;
  std::condition_variable_any swappedIn;
  client::IndexedLibrary library;
  bool swapped = false;
  bool abandoned = false;
};

LibraryRefresher::LibraryRefresher(mpd::Address address, std::string updated, Post post, Swap swap,
                                   std::chrono::milliseconds settle, OnListed onListed,
                                   ReadKept readKept, ReadAhead readAhead, Moved moved)
    : address_(std::move(address)),
      updated_(std::move(updated)),
      post_(std::move(post)),
      swap_(std::move(swap)),
      onListed_(std::move(onListed)),
      readKept_(std::move(readKept)),
      readAhead_(std::move(readAhead)),
      moved_(std::move(moved)),
      settle_(settle),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

LibraryRefresher::~LibraryRefresher() {
  thread_.request_stop();
  std::lock_guard lock(mutex_);
  // A listing under way gives up at its next read, and so does every later request.
  if (connection_) connection_->Hurry(std::chrono::milliseconds(0));
}

void LibraryRefresher::Changed(const std::vector<std::string>& what) {
  Work work = Work::kNone;
  for (const std::string& part : what) {
    if (part == "database")
      work = Work::kList;
    else if (part == "*")
      work = std::max(work, Work::kCheck);
  }
  if (work == Work::kNone) return;
  {
    std::lock_guard lock(mutex_);
    pending_ = std::max(pending_, work);
  }
  wake_.notify_all();
}

void LibraryRefresher::ListNow(Failed failed) {
  {
    std::lock_guard lock(mutex_);
    pending_ = Work::kList;
    hurry_ = true;
    mustList_ = true;
    failed_ = std::move(failed);
  }
  wake_.notify_all();
}

bool LibraryRefresher::Idle() const {
  std::lock_guard lock(mutex_);
  return !busy_ && pending_ == Work::kNone;
}

void LibraryRefresher::Run(std::stop_token stop) {
  // The kept library is read while the program starts, beside its first frame, so that it is
  // ready when the server's "stats" says whether it is the one to take: on a thread of its
  // own, which runs nicer than the program, so that the first frame's work (and the server's
  // replies to it) come first on a busy processor. This thread keeps its priority for what
  // it does later.
  if (readAhead_)
    std::jthread([this] {
      LowerPriority();
      readAhead_();
    }).join();
  for (;;) {
    Work work = Work::kNone;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      if (!wake_.wait(lock, stop, [this] { return pending_ != Work::kNone; })) return;
      busy_ = true;
      // Changes that come meanwhile join this piece of work.
      if (!std::exchange(hurry_, false)) wake_.wait_for(lock, stop, settle_, [] { return false; });
      if (stop.stop_requested()) return;
      work = std::exchange(pending_, Work::kNone);
      // Without a library in hand there is nothing to keep: a check lists.
      if (mustList_) work = Work::kList;
    }
    Refresh(work, stop);
  }
}

void LibraryRefresher::Refresh(Work work, std::stop_token stop) {
  auto opened = mpd::Connection::Open(address_, kConnectTimeout, stop);
  // No server now: the next change it reports (a reconnect's "*" at the latest) tries again.
  if (!opened) return;
  std::shared_ptr<mpd::Connection> conn = std::move(*opened);
  conn->SetTimeout(mpd::Connection::kDefaultTimeout);
  if (!Track(conn, stop)) return;
  const LibraryStats stats = AskLibraryStats(*conn);
  if (auto kept = Kept(stats)) {
    Track(nullptr, stop);
    conn.reset();
    PutInPlace(*kept, stats, nullptr, stop);
    return;
  }
  Filed filed;
  core::Error failure;
  const bool list = work == Work::kList || stats.updated != updated_;
  if (work == Work::kCheck && list && !updated_.empty() && moved_) moved_();
  if (list) filed = List(*conn, stats, failure);
  // The server is let go before the library waits for the loop.
  Track(nullptr, stop);
  conn.reset();
  if (!filed.library) {
    if (list) FirstListingFailed(failure, stop);
    return;
  }

  client::IndexedLibrary listed = client::IndexLibrary(std::move(filed.library));
  const client::LibraryView view = client::ViewOf(listed);
  PutInPlace(listed, stats, std::move(filed.filer), stop, onListed_ ? &view : nullptr);
}

std::optional<client::IndexedLibrary> LibraryRefresher::Kept(const LibraryStats& stats) {
  if (!readKept_) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (!mustList_) return std::nullopt;
  }
  return readKept_(stats);
}

void LibraryRefresher::PutInPlace(client::IndexedLibrary& library, const LibraryStats& stats,
                                  std::unique_ptr<client::LibraryFiler> filer, std::stop_token stop,
                                  const client::LibraryView* listed) {
  const bool inPlace = HandOver(library, stop);
  if (inPlace) {
    updated_ = stats.updated;
    std::swap(filerInUse_, filer);
    std::lock_guard lock(mutex_);
    mustList_ = false;
    failed_ = nullptr;
  }
  // The library left over goes first, then the thread of its filer; the new one is told of
  // only now that the screen shows it (it stays in place until this thread hands over the
  // next one); and the memory all of that held goes back to the system: off the loop, which
  // never waits for it.
  library = {};
  filer.reset();
  if (inPlace && listed != nullptr && !stop.stop_requested()) onListed_(*listed, stats);
  malloc_trim(0);
}

LibraryRefresher::Filed LibraryRefresher::List(mpd::Connection& conn, const LibraryStats& stats,
                                               core::Error& failure) {
  LimitRequests(conn);
  Filed filed;
  filed.library = std::make_unique<client::Library>();
  // The first library is what the user waits for: it is filed at the program's priority.
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = mustList_;
  }
  filed.filer = std::make_unique<client::LibraryFiler>(
      *filed.library,
      client::LibraryFiler::Options{.stay = true,
                                    .onThread = first ? std::function<void()>() : LowerPriority});
  // A failed listing (the server gone, the way out) keeps the library in use, and its
  // "db_update": the next reconnect lists again.
  auto listed = ListLibrary(conn, *filed.filer, stats, &listed_);
  if (!listed) {
    failure = std::move(listed.error());
    return {};
  }
  filed.filer->Wait();
  return filed;
}

void LibraryRefresher::FirstListingFailed(const core::Error& why, std::stop_token stop) {
  Failed failed;
  {
    std::lock_guard lock(mutex_);
    if (!mustList_ || !failed_ || stop.stop_requested()) return;
    failed = failed_;
  }
  // A server that answers a new connection refused the listing itself; one that does not
  // went away, and the reconnect's check lists again once it is back.
  if (!mpd::Connection::Open(address_, kConnectTimeout, stop)) return;
  {
    std::lock_guard lock(mutex_);
    mustList_ = false;
    failed_ = nullptr;
  }
  post_([failed = std::move(failed), why] { failed(why); });
}

bool LibraryRefresher::HandOver(client::IndexedLibrary& listed, std::stop_token stop) {
  auto handoff = std::make_shared<Handoff>();
  handoff->library = std::move(listed);
  post_([handoff, swap = swap_] {
    std::lock_guard lock(handoff->mutex);
    if (handoff->abandoned) return;
    swap(handoff->library);
    handoff->swapped = true;
    handoff->swappedIn.notify_all();
  });
  std::unique_lock lock(handoff->mutex);
  const bool swapped = handoff->swappedIn.wait(lock, stop, [&] { return handoff->swapped; });
  handoff->abandoned = !swapped;
  listed = std::move(handoff->library);
  return swapped;
}

bool LibraryRefresher::Track(std::shared_ptr<mpd::Connection> conn, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (conn && stop.stop_requested()) return false;
  connection_ = std::move(conn);
  return true;
}

ScreenRefresh::ScreenRefresh(ui::Application& screen, mpd::Address address, std::string updated,
                             LibraryCache* cache)
    : screen_(screen),
      refresher_(
          std::move(address), std::move(updated),
          [app = screen.App.get()](std::function<void()> f) { app->Post(std::move(f)); },
          [&screen](client::IndexedLibrary& listed) { TakeNewLibrary(screen, listed); },
          LibraryRefresher::kSettle,
          cache == nullptr ? LibraryRefresher::OnListed()
                           : [cache](const client::LibraryView& listed,
                                     const LibraryStats& stats) { cache->Keep(listed, stats); },
          cache == nullptr ? LibraryRefresher::ReadKept()
                           : [cache](const LibraryStats& stats) { return cache->Read(stats); },
          cache == nullptr ? LibraryRefresher::ReadAhead() : [cache] { cache->ReadAhead(); },
          [app = screen.App.get()] {
            ui::PLAYER().LibraryMoved();
            app->Post([app] { app->DrawNow(); });
          }),
      progress_(
          *screen.App, kProgressEvery, [] { return !ui::LIBRARY().Ready(); },
          [this] { ShowProgress(); }) {
  ui::PLAYER().SetChangeListener(
      [this](const std::vector<std::string>& what) { refresher_.Changed(what); });
}

void ScreenRefresh::ListFirst(LibraryRefresher::Failed failed) {
  screen_.App->Post([this, failed = std::move(failed)]() mutable {
    refresher_.ListNow(std::move(failed));
    progress_.Resume();
  });
}

void ScreenRefresh::ShowProgress() {
  if (ui::LIBRARY().Ready() || !ui::LIBRARY().SetSongs(refresher_.Listed())) return;
  if (views::CurrentView == &views::FILE_VIEW || views::CurrentView == &views::SEARCH_VIEW)
    screen_.App->DrawNow();
}

ScreenRefresh::~ScreenRefresh() {
  ui::PLAYER().SetChangeListener(nullptr);
}

}  // namespace app
