// nalvo beside the terminal MPD clients people use today, ncmpc and ncmpcpp from Debian, one
// after another against the same real mpd and generated library, each in a 120x40
// pseudo-terminal, and one table of what each costs:
//
//   first frame       from exec until the queue's first song shows
//   library ready     from exec until the folder view, opened at the first frame, shows the
//                     library (see library_ready.h)
//   rss               resident memory once settled (2 s after the first frame)
//   idle paused/play  the client's CPU over 10 s without a key, the player paused / playing,
//                     and mpd's CPU over the same seconds
//   tty bytes         written to the terminal over the 10 s playing
//   key → output      Down (move the selection) and the play/pause key, until the first
//                     output after the key; median of 20
//   warm start        nalvo started again with the same home, its library file kept there:
//                     first frame, library ready and rss (a line under the table)
//
// For each library size (1,000 and 100,000 songs, the first 2,000 queued) and each output
// buffer (mpd's default, and one large enough for the whole listing), with the time mpd
// itself takes to send the whole listing beside it. Then two harder cases:
//
//   burst             100 presses of the down key written at once on a 50,000-song queue:
//                     until the last frame, and (nalvo) until Ctrl-C typed after them exits
//   distant           mpd behind a proxy that delays everything 25 ms each way: Down's key
//                     to first output, and the idle costs
//
//   bench/compare                  every case
//   bench/compare 1000             only the 1,000-song library
//   bench/compare 1000000          only the 1,000,000-song library, in a large collection's
//                                  shape (see library_database.h); slow, so not in "every case"
//   bench/compare burst            only the key burst on a 50,000-song queue
//   bench/compare distant          only the server behind a delaying proxy
//   bench/compare changes          only the 50,000-song queue another client keeps changing
//                                  (NALVO_CHANGES_SECONDS long, two minutes by default)
//   bench/compare 100000 nalvo     one case, one client (while working on it)
//
// NALVO_PROGRAM names another program to run in nalvo's place: a script that runs nalvo
// under a profiler, for example.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delay_proxy.h"
#include "library_ready.h"
#include "queue_changes.h"
#include "raw_client.h"
#include "support.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;

constexpr int kColumns = 120;
constexpr int kRows = 40;
constexpr auto kIdle = 10s;

struct Client {
  std::string name;
  std::filesystem::path program;
  std::string pauseKey;
};

struct Figures {
  double firstFrameMs = 0;
  double libraryReadyMs = 0;
  double rssMib = 0;
  double idlePausedMs = 0;
  double mpdPausedMs = 0;
  double idlePlayingMs = 0;
  double mpdPlayingMs = 0;
  double ttyBytesPlaying = 0;
  double downMs = 0;
  double pauseMs = 0;
};

// Starts the client on a paused player and waits for its first frame (the queue's first
// song); its time from exec in `firstFrameMs`.
std::unique_ptr<PtyTerminal> Start(const Client& client, const bench::QueueServer& server,
                                   std::uint16_t port, const testsupport::NalvoHome& home,
                                   double* firstFrameMs = nullptr) {
  server.Send("stop");
  server.Send("play 0");
  server.Send("pause 1");
  const auto start = Clock::now();
  auto terminal = bench::LaunchClient(client.program, port, home, kColumns, kRows);
  if (!terminal->WaitForText("Silence 1", 120s))
    bench::Die(client.name + " showed no queue:\n" + terminal->Text());
  if (firstFrameMs != nullptr)
    *firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return terminal;
}

void Stop(PtyTerminal& terminal, const bench::QueueServer& server) {
  terminal.Signal(SIGTERM);
  terminal.WaitExit(5s);
  server.Send("stop");
}

// Milliseconds from typing `key` until the program writes anything.
double KeyToOutput(PtyTerminal& terminal, std::string_view key) {
  terminal.WaitQuiet(100ms, 2s);
  const std::size_t before = terminal.Output().size();
  const auto start = Clock::now();
  terminal.Type(key);
  if (!terminal.WaitUntil([&] { return terminal.Output().size() > before; }, 5s)) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU of the client and of mpd, in ms, over kIdle without a key; and the terminal bytes.
void Idle(PtyTerminal& terminal, const bench::QueueServer& server, double& client, double& mpd,
          double* bytes) {
  terminal.WaitQuiet(300ms, 3s);
  const double clientBefore = bench::ProcessCpuSeconds(terminal.Pid());
  const double mpdBefore = bench::ProcessCpuSeconds(server.Mpd().Pid());
  const std::size_t bytesBefore = terminal.Output().size();
  const auto start = Clock::now();
  terminal.WaitUntil([&] { return Clock::now() - start >= kIdle; }, kIdle + 5s);
  client = 1000 * (bench::ProcessCpuSeconds(terminal.Pid()) - clientBefore);
  mpd = 1000 * (bench::ProcessCpuSeconds(server.Mpd().Pid()) - mpdBefore);
  if (bytes != nullptr) *bytes = static_cast<double>(terminal.Output().size() - bytesBefore);
}

Figures Measure(const Client& client, const bench::QueueServer& server,
                const testsupport::NalvoHome& home) {
  Figures f;
  const auto start = Clock::now();
  auto terminal = Start(client, server, server.Mpd().Port(), home, &f.firstFrameMs);
  f.libraryReadyMs = bench::LibraryReadyMs(*terminal, client.name, start);
  terminal->WaitUntil(
      [&] {
        return Clock::now() - start >=
               2s + std::chrono::milliseconds(static_cast<int>(f.firstFrameMs));
      },
      30s);
  f.rssMib = bench::ProcessStatusMib(terminal->Pid(), "VmRSS");

  Idle(*terminal, server, f.idlePausedMs, f.mpdPausedMs, nullptr);
  server.Send("pause 0");
  Idle(*terminal, server, f.idlePlayingMs, f.mpdPlayingMs, &f.ttyBytesPlaying);

  std::vector<double> down;
  std::vector<double> pause;
  for (int i = 0; i < 20; ++i) {
    // As a terminal in keypad mode sends it, which all three switch on.
    down.push_back(KeyToOutput(*terminal, "\x1bOB"));
    pause.push_back(KeyToOutput(*terminal, client.pauseKey));
  }
  f.downMs = bench::Median(down);
  f.pauseMs = bench::Median(pause);
  Stop(*terminal, server);
  return f;
}

// nalvo started again with the home of a first start, whose library file it finds there:
// the first frame, the library ready and the resident memory settled, median of 3.
struct WarmFigures {
  double firstFrameMs = 0;
  double libraryReadyMs = 0;
  double rssMib = 0;
};

WarmFigures WarmStart(const Client& client, const bench::QueueServer& server,
                      const testsupport::NalvoHome& home) {
  std::vector<double> first, ready, rss;
  for (int round = 0; round < 3; ++round) {
    double firstMs = 0;
    const auto start = Clock::now();
    auto terminal = Start(client, server, server.Mpd().Port(), home, &firstMs);
    first.push_back(firstMs);
    ready.push_back(bench::LibraryReadyMs(*terminal, client.name, start));
    terminal->WaitUntil([&] { return Clock::now() - start >= 2s + first.back() * 1ms; }, 30s);
    rss.push_back(bench::ProcessStatusMib(terminal->Pid(), "VmRSS"));
    Stop(*terminal, server);
  }
  return {bench::Median(first), bench::Median(ready), bench::Median(rss)};
}

// Milliseconds from `since` until the terminal's output last grew, once it has been quiet
// for half a second.
double LastOutputMs(PtyTerminal& terminal, Clock::time_point since) {
  std::size_t size = terminal.Output().size();
  auto last = since;
  terminal.WaitUntil(
      [&] {
        if (terminal.Output().size() != size) {
          size = terminal.Output().size();
          last = Clock::now();
        }
        return Clock::now() - last >= 500ms;
      },
      30s);
  return std::chrono::duration<double, std::milli>(last - since).count();
}

// Waits until a client just started has its library in (nalvo lists it beside its first
// frame, without a word on the queue's screen: a second is more than a 50,000-song library
// takes) and its screen has been quiet a while.
void Settle(PtyTerminal& terminal) {
  const auto start = Clock::now();
  terminal.WaitUntil([&] { return Clock::now() - start >= 2s; }, 5s);
  terminal.WaitQuiet(300ms, 5s);
}

// 100 presses of the key that moves the selection down, written at once, on a 50,000-song
// queue: how long until the last frame; and for nalvo, Ctrl-C right after them.
void Burst(const std::vector<Client>& clients) {
  bench::QueueServer server(
      {.length = 50'000,
       .playable = 1,
       // ncmpc and ncmpcpp read the whole queue in one reply.
       .mpdConfig = {"max_playlist_length \"60000\"", "max_command_list_size \"65536\"",
                     "max_output_buffer_size \"262144\""}});
  std::printf("\n### 100 key presses at once, 50,000-song queue\n\n");
  std::printf("| client | key | last frame after (ms) | Ctrl-C after them: exit after (ms) |\n");
  std::printf("|---|---|---|---|\n");
  for (const Client& client : clients) {
    const bool nalvo = client.name == "nalvo";
    // nalvo's own "j"; the peers' down arrow, as a terminal in keypad mode sends it.
    const std::string key = nalvo ? "j" : "\x1bOB";
    const auto home = bench::ClientHome(server, server.Mpd().Port());
    std::vector<double> frames;
    for (int round = 0; round < 3; ++round) {
      auto terminal = Start(client, server, server.Mpd().Port(), *home);
      Settle(*terminal);
      std::string keys;
      for (int i = 0; i < 100; ++i) keys += key;
      const auto start = Clock::now();
      terminal->Type(keys);
      frames.push_back(LastOutputMs(*terminal, start));
      Stop(*terminal, server);
    }
    double exitMs = -1;
    if (nalvo) {
      auto terminal = Start(client, server, server.Mpd().Port(), *home);
      Settle(*terminal);
      std::string keys;
      for (int i = 0; i < 100; ++i) keys += key;
      terminal->Type(keys);
      const auto start = Clock::now();
      terminal->Type(testsupport::keys::Ctrl('c'));
      if (terminal->WaitExit(10s))
        exitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::printf("| %s | %s | %.0f | %s |\n", client.name.c_str(), nalvo ? "j" : "Down",
                bench::Median(frames),
                exitMs < 0 ? "-" : std::to_string(static_cast<int>(exitMs)).c_str());
    std::fflush(stdout);
  }
}

// The server 25 ms away each way: Down's key to first output, and the idle costs.
void Distant(const std::vector<Client>& clients) {
  bench::QueueServer server({.length = 2'000, .playable = 1});
  bench::DelayProxy proxy(server.Mpd().Port(), 25ms);
  std::printf("\n### mpd 25 ms away each way (a delaying proxy), 2,000 songs, all queued\n\n");
  std::printf(
      "| client | Down ms median / max | idle paused ms/10s (mpd) | idle playing ms/10s (mpd) "
      "|\n");
  std::printf("|---|---|---|---|\n");
  for (const Client& client : clients) {
    const auto home = bench::ClientHome(server, proxy.Port());
    auto terminal = Start(client, server, proxy.Port(), *home);
    terminal->WaitQuiet(500ms, 10s);
    Figures f;
    Idle(*terminal, server, f.idlePausedMs, f.mpdPausedMs, nullptr);
    server.Send("pause 0");
    Idle(*terminal, server, f.idlePlayingMs, f.mpdPlayingMs, nullptr);
    std::vector<double> down;
    for (int i = 0; i < 20; ++i) down.push_back(KeyToOutput(*terminal, "\x1bOB"));
    std::printf("| %s | %.2f / %.2f | %.1f / %.1f | %.1f / %.1f |\n", client.name.c_str(),
                bench::Median(down), *std::max_element(down.begin(), down.end()), f.idlePausedMs,
                f.mpdPausedMs, f.idlePlayingMs, f.mpdPlayingMs);
    std::fflush(stdout);
    Stop(*terminal, server);
  }
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What mpd itself takes, in ms (median of 3), to send the whole listing in one reply (-1:
// refused), to refuse it, and to send it in the windows nalvo asks for; and its first
// "stats" after loading the database, which counts the artists and albums of the whole
// library once (later ones are answered from that count until the database changes).
struct ListingFigures {
  double whole = -1;
  double refused = -1;
  double windows = -1;
  double firstStats = -1;
};

ListingFigures ListingMs(const bench::QueueServer& server) {
  ListingFigures f;
  {
    // Before any client: a server that has been running has done this long ago.
    bench::RawClient client(server.Mpd().Port());
    const auto start = Clock::now();
    if (!client.Ask("stats")) bench::Die("mpd refused stats");
    f.firstStats = Since(start);
  }
  std::vector<double> whole, refused, windows;
  for (int i = 0; i < 3; ++i) {
    bench::RawClient client(server.Mpd().Port());
    auto start = Clock::now();
    if (client.Ask("listallinfo \"/\""))
      whole.push_back(Since(start));
    else
      refused.push_back(Since(start));
    start = Clock::now();
    constexpr std::size_t kWindow = 16384;
    for (std::size_t first = 0;; first += kWindow) {
      auto songs = client.Ask("find \"(base \\\"\\\")\" window " + std::to_string(first) + ":" +
                              std::to_string(first + kWindow));
      if (!songs) bench::Die("mpd refused a window");
      if (songs->songs < kWindow) break;
    }
    windows.push_back(Since(start));
  }
  if (!whole.empty()) f.whole = bench::Median(whole);
  if (!refused.empty()) f.refused = bench::Median(refused);
  f.windows = bench::Median(windows);
  return f;
}

void PrintRow(const std::string& name, const Figures& f) {
  std::printf("| %-8s | %8.0f | %8.0f | %7.1f | %6.1f / %6.1f | %6.1f / %6.1f | %7.0f | %6.2f | %6.2f |\n",
              name.c_str(), f.firstFrameMs, f.libraryReadyMs, f.rssMib, f.idlePausedMs, f.mpdPausedMs,
              f.idlePlayingMs, f.mpdPlayingMs, f.ttyBytesPlaying, f.downMs, f.pauseMs);
}

// The server of one table: `size` songs, the first 2,000 queued; `large`: an output buffer
// that takes the whole listing (256 MiB, a KiB a song from a million on). A million songs
// have the shape of a large collection, to which the smaller libraries' even shape would
// give too few artists and folders.
bench::QueueOptions ServerOptions(std::size_t size, bool large) {
  constexpr std::size_t kMillion = 1'000'000;
  std::vector<std::string> config;
  if (large)  // KiB
    config.push_back("max_output_buffer_size \"" +
                     std::to_string(std::max<std::size_t>(262'144, size)) + "\"");
  return {.length = size,
          .queued = std::min<std::size_t>(size, 2'000),
          .playable = 1,
          .mpdConfig = config,
          .shape = size >= kMillion ? testsupport::LibraryShape::kVaried
                                    : testsupport::LibraryShape::kEven};
}

// mpd's own start: loading the database, mostly.
void PrintServerStart(const bench::QueueServer& server) {
  std::printf("mpd loaded the database and greeted after %.0f ms.\n\n", server.MpdStartMs());
}

void Sizes(const std::vector<std::size_t>& sizes, const std::vector<Client>& clients) {
  for (const std::size_t size : sizes) {
    for (const bool large : {false, true}) {
      bench::QueueServer server(ServerOptions(size, large));
      const ListingFigures listing = ListingMs(server);
      std::printf("\n### %zu songs, %s output buffer\n\n", size, large ? "a large" : "the default");
      if (listing.whole >= 0)
        std::printf("mpd sends the whole listing in %.0f ms", listing.whole);
      else
        std::printf("mpd refuses the whole listing after %.0f ms", listing.refused);
      std::printf(", in windows of 16,384 songs in %.0f ms; its first \"stats\" took %.0f ms.\n\n",
                  listing.windows, listing.firstStats);
      PrintServerStart(server);
      std::printf(
          "| client   | first ms | ready ms | RSS MiB | idle paused ms/10s (mpd) | idle playing ms/10s (mpd) "
          "| tty B/10s | Down ms | pause ms |\n");
      std::printf("|---|---|---|---|---|---|---|---|---|\n");
      std::optional<WarmFigures> warm;
      for (const Client& client : clients) {
        const auto home = bench::ClientHome(server, server.Mpd().Port());
        PrintRow(client.name, Measure(client, server, *home));
        if (client.name == "nalvo") warm = WarmStart(client, server, *home);
      }
      if (warm)
        std::printf("\nnalvo started again, its library file kept: first frame %.0f ms, library "
                    "ready %.0f ms, RSS %.1f MiB (median of 3).\n",
                    warm->firstFrameMs, warm->libraryReadyMs, warm->rssMib);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  std::vector<Client> clients = {
      {"nalvo", std::getenv("NALVO_PROGRAM") ? std::getenv("NALVO_PROGRAM") : NALVO_BINARY, "p"},
      {"ncmpc", "/usr/bin/ncmpc", "P"},
      {"ncmpcpp", "/usr/bin/ncmpcpp", "p"},
  };
  if (argc > 2) std::erase_if(clients, [&](const Client& c) { return c.name != argv[2]; });
  const auto changes = [&clients] {
    std::vector<bench::ChangedClient> changed;
    for (const Client& c : clients) changed.push_back({c.name, c.program, c.name == "nalvo"});
    const char* seconds = std::getenv("NALVO_CHANGES_SECONDS");
    bench::QueueUnderChanges(changed, std::chrono::seconds(seconds ? std::atol(seconds) : 120));
  };
  if (what == "all") {
    Sizes({1'000, 100'000}, clients);
    Burst(clients);
    Distant(clients);
    changes();
  } else if (what == "changes") {
    changes();
  } else if (what == "burst") {
    Burst(clients);
  } else if (what == "distant") {
    Distant(clients);
  } else {
    Sizes({static_cast<std::size_t>(std::atol(what.c_str()))}, clients);
  }
  return 0;
}
