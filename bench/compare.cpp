// nalvo beside the terminal MPD clients people use today, ncmpc and ncmpcpp from Debian, one
// after another against the same real mpd and generated library, each in a 120x40
// pseudo-terminal, and one table of what each costs:
//
//   first frame       from exec until the queue's first song shows
//   rss               resident memory once settled (2 s after the first frame)
//   idle paused/play  the client's CPU over 10 s without a key, the player paused / playing,
//                     and mpd's CPU over the same seconds
//   tty bytes         written to the terminal over the 10 s playing
//   key → output      Down (move the selection) and the play/pause key, until the first
//                     output after the key; median of 20
//
// For each library size (1,000 and 100,000 songs, the first 2,000 queued) and each output
// buffer (mpd's default, and one large enough for the whole listing), with the time mpd
// itself takes to send the whole listing beside it.
//
//   bench/compare                  every case
//   bench/compare 1000             only the 1,000-song library
//   bench/compare 100000 nalvo     one size, one client (while working on it)

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  double rssMib = 0;
  double idlePausedMs = 0;
  double mpdPausedMs = 0;
  double idlePlayingMs = 0;
  double mpdPlayingMs = 0;
  double ttyBytesPlaying = 0;
  double downMs = 0;
  double pauseMs = 0;
};

double ResidentMib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::unique_ptr<PtyTerminal> Launch(const Client& client, const bench::QueueServer& server,
                                    const testsupport::NalvoHome& home) {
  testsupport::PtyOptions options{.cols = kColumns, .rows = kRows};
  options.env["HOME"] = home.Path().string();
  options.env["XDG_CACHE_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.env["MPD_HOST"] = server.Mpd().NetworkAddress();
  options.env["MPD_PORT"] = server.Mpd().PortText();
  options.workingDirectory = home.Path();
  return std::make_unique<PtyTerminal>(client.program, std::move(options));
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

double Median(std::vector<double> values) {
  return bench::Median(std::move(values));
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

Figures Measure(const Client& client, const bench::QueueServer& server) {
  Figures f;
  server.Send("stop");
  server.Send("play 0");
  server.Send("pause 1");
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, server.Mpd());
  const auto start = Clock::now();
  auto terminal = Launch(client, server, home);
  if (!terminal->WaitForText("Silence 1", 120s))
    bench::Die(client.name + " showed no queue:\n" + terminal->Text());
  f.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  terminal->WaitUntil(
      [&] {
        return Clock::now() - start >=
               2s + std::chrono::milliseconds(static_cast<int>(f.firstFrameMs));
      },
      30s);
  f.rssMib = ResidentMib(terminal->Pid());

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
  f.downMs = Median(down);
  f.pauseMs = Median(pause);

  terminal->Signal(SIGTERM);
  terminal->WaitExit(5s);
  server.Send("stop");
  return f;
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What mpd itself takes, in ms (median of 3), to send the whole listing in one reply (-1:
// refused), to refuse it, and to send it in the windows nalvo asks for.
struct ListingFigures {
  double whole = -1;
  double refused = -1;
  double windows = -1;
};

ListingFigures ListingMs(const bench::QueueServer& server) {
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
  ListingFigures f;
  if (!whole.empty()) f.whole = Median(whole);
  if (!refused.empty()) f.refused = Median(refused);
  f.windows = Median(windows);
  return f;
}

void PrintRow(const std::string& name, const Figures& f) {
  std::printf("| %-8s | %8.0f | %7.1f | %6.1f / %6.1f | %6.1f / %6.1f | %7.0f | %6.2f | %6.2f |\n",
              name.c_str(), f.firstFrameMs, f.rssMib, f.idlePausedMs, f.mpdPausedMs,
              f.idlePlayingMs, f.mpdPlayingMs, f.ttyBytesPlaying, f.downMs, f.pauseMs);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {1'000, 100'000};
  if (argc > 1) sizes = {static_cast<std::size_t>(std::atol(argv[1]))};
  const std::vector<Client> clients = {
      {"nalvo", NALVO_BINARY, "p"},
      {"ncmpc", "/usr/bin/ncmpc", "P"},
      {"ncmpcpp", "/usr/bin/ncmpcpp", "p"},
  };
  std::vector<Client> measured = clients;
  if (argc > 2) std::erase_if(measured, [&](const Client& c) { return c.name != argv[2]; });
  for (const std::size_t size : sizes) {
    for (const bool large : {false, true}) {
      std::vector<std::string> config;
      if (large) config.push_back("max_output_buffer_size \"262144\"");  // KiB
      bench::QueueServer server({.length = size,
                                 .queued = std::min<std::size_t>(size, 2'000),
                                 .playable = 1,
                                 .mpdConfig = config});
      const ListingFigures listing = ListingMs(server);
      std::printf("\n### %zu songs, %s output buffer\n\n", size, large ? "a large" : "the default");
      if (listing.whole >= 0)
        std::printf("mpd sends the whole listing in %.0f ms", listing.whole);
      else
        std::printf("mpd refuses the whole listing after %.0f ms", listing.refused);
      std::printf(", in windows of 16,384 songs in %.0f ms.\n\n", listing.windows);
      std::printf(
          "| client   | first ms | RSS MiB | idle paused ms/10s (mpd) | idle playing ms/10s (mpd) "
          "| tty B/10s | Down ms | pause ms |\n");
      std::printf("|---|---|---|---|---|---|---|---|\n");
      for (const Client& client : measured) PrintRow(client.name, Measure(client, server));
      std::fflush(stdout);
    }
  }
  return 0;
}
