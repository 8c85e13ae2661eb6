#include "main/library_refresh.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "client/library_filer.h"
#include "main/library_swap.h"
#include "ui/player_state.h"

namespace app {
namespace {

// How much nicer than the program a relisting's filing thread runs, which does most of its
// work: on a busy machine the event loop and the server come first. The refresher's own
// thread keeps the program's priority: it frees old libraries and gives their memory back,
// holding the allocator's locks, which the loop must never wait for behind a thread that
// gets no time to run.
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
                                   std::chrono::milliseconds settle, Listed listed)
    : address_(std::move(address)),
      updated_(std::move(updated)),
      post_(std::move(post)),
      swap_(std::move(swap)),
      listed_(std::move(listed)),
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

bool LibraryRefresher::Idle() const {
  std::lock_guard lock(mutex_);
  return !busy_ && pending_ == Work::kNone;
}

void LibraryRefresher::Run(std::stop_token stop) {
  for (;;) {
    Work work = Work::kNone;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      if (!wake_.wait(lock, stop, [this] { return pending_ != Work::kNone; })) return;
      busy_ = true;
      // Changes that come meanwhile join this piece of work.
      wake_.wait_for(lock, stop, settle_, [] { return false; });
      if (stop.stop_requested()) return;
      work = std::exchange(pending_, Work::kNone);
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
  Filed filed;
  if (work == Work::kList || stats.updated != updated_) filed = List(*conn, stats);
  // The server is let go before the library waits for the loop.
  Track(nullptr, stop);
  conn.reset();
  if (!filed.library) return;

  client::IndexedLibrary listed = client::IndexLibrary(std::move(filed.library));
  if (listed_) listed_(listed, stats);
  const bool swapped = HandOver(listed, stop);
  if (swapped) {
    updated_ = stats.updated;
    std::swap(filerInUse_, filed.filer);
  }
  // The library left over goes first, then the thread of its filer, and the memory they
  // held goes back to the system: off the loop, which never waits for it.
  listed = {};
  filed.filer.reset();
  malloc_trim(0);
}

LibraryRefresher::Filed LibraryRefresher::List(mpd::Connection& conn, const LibraryStats& stats) {
  LimitRequests(conn);
  Filed filed;
  filed.library = std::make_unique<client::Library>();
  filed.filer = std::make_unique<client::LibraryFiler>(
      *filed.library, client::LibraryFiler::Options{.stay = true, .onThread = LowerPriority});
  // A failed listing (the server gone, the way out) keeps the library in use, and its
  // "db_update": the next reconnect lists again.
  if (!ListLibrary(conn, *filed.filer, stats)) return {};
  filed.filer->Wait();
  return filed;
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
                             LibraryRefresher::Listed onListed)
    : refresher_(
          std::move(address), std::move(updated),
          [app = screen.App.get()](std::function<void()> f) { app->Post(std::move(f)); },
          [&screen](client::IndexedLibrary& listed) { TakeNewLibrary(screen, listed); },
          LibraryRefresher::kSettle, std::move(onListed)) {
  ui::PLAYER().SetChangeListener(
      [this](const std::vector<std::string>& what) { refresher_.Changed(what); });
}

ScreenRefresh::~ScreenRefresh() {
  ui::PLAYER().SetChangeListener(nullptr);
}

}  // namespace app
