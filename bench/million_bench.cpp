// nalvo over a library of 1,000,000 songs (the varied shape: most artists with an album or
// two, a few with dozens, discs in folders of their own, compilations, some songs without a
// title) on a real mpd with its default settings: the real binary on a 200x60
// pseudo-terminal, the queue holding the first 2,000 songs.
//
//   BM_Start          from exec: the first frame (the queue's first song), the library ready
//                     (the file view, asked for at the first frame, shows the top folders),
//                     and resident memory two seconds after that; beside mpd's time to load
//                     the database and to send the listing in the windows nalvo asks for.
//   BM_EveryKeyToFrame  every key that shows something new, each timed from the byte written
//                     to the terminal until the emulated screen shows its result: moving in
//                     the queue and in the top folder (23,000 entries), opening and leaving
//                     folders, the views, the live filter over the top folder (opened and
//                     given a character), the search bar's character and its suggestions
//                     for one character (the most matches) and the grouped
//                     result of a search. Counters: median and worst per key, and the worst of
//                     all.
//
// The server is made once (a few seconds for the database, a few for mpd to load it) and
// kept for both; memory: about 2 GiB for mpd and the test together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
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

constexpr std::size_t kSongs = 1'000'000;
constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kTableX = 19;
constexpr int kTableY = 5;
constexpr int kBarRow = 1;
constexpr int kSuggestionRow = 2;
constexpr int kPresses = 20;
// The first top folder: the playable songs'.
constexpr const char* kFirstFolder = "Test Tones";
constexpr std::size_t kWindow = 16384;  // what nalvo asks for at a time

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bench::QueueServer& TheServer() {
  static bench::QueueServer server({.length = kSongs,
                                    .queued = 2'000,
                                    .playable = 2,
                                    .shape = testsupport::LibraryShape::kVaried});
  return server;
}

bool Shows(const PtyTerminal& nalvo, int row, const std::string& text) {
  return nalvo.Row(row).find(text) != std::string::npos;
}

bool NavbarAt(const PtyTerminal& nalvo, int row) {
  return nalvo.Cell(1, 4 + row).background == term::Color::Palette(15);
}

// The table row (from 0) that shows the selection, or -1.
int SelectedRow(const PtyTerminal& nalvo) {
  for (int row = 0; row < kRows - kTableY - 3; ++row) {
    const auto cell = nalvo.Cell(kTableX, kTableY + row);
    if (cell.foreground == term::Color::Palette(0) && !cell.background.IsDefault()) return row;
  }
  return -1;
}

void Expect(PtyTerminal& nalvo, const std::function<bool()>& done, const std::string& what) {
  if (!nalvo.WaitUntil(done, 60s)) bench::Die(what + " never showed:\n" + nalvo.Text());
}

// What mpd itself takes to send the listing in nalvo's windows, in ms.
double MpdWindowsMs(const bench::QueueServer& server) {
  bench::RawClient client(server.Mpd().Port());
  const auto start = Clock::now();
  for (std::size_t first = 0;; first += kWindow) {
    auto songs = client.Ask("find \"(base \\\"\\\")\" window " + std::to_string(first) + ":" +
                            std::to_string(first + kWindow));
    if (!songs) bench::Die("mpd refused a window");
    if (songs->songs < kWindow) break;
  }
  return Since(start);
}

void BM_Start(benchmark::State& state) {
  bench::QueueServer& server = TheServer();
  server.Send("stop");
  std::vector<double> first, ready, rss;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
    if (!nalvo->WaitForText("Silence 1", 120s)) bench::Die("no first frame:\n" + nalvo->Text());
    first.push_back(Since(start));
    nalvo->Type("2");
    Expect(
        *nalvo, [&] { return NavbarAt(*nalvo, 1) && Shows(*nalvo, kTableY, kFirstFolder); },
        "the top folders");
    ready.push_back(Since(start));
    nalvo->WaitUntil([] { return false; }, 2s);
    rss.push_back(bench::ProcessStatusMib(nalvo->Pid(), "VmRSS"));
    state.SetIterationTime(first.back() / 1000);
    nalvo->Type(testsupport::keys::Ctrl('c'));
    nalvo->WaitExit(10s);
  }
  state.counters["first_frame_ms"] = bench::Median(first);
  state.counters["library_ready_ms"] = bench::Median(ready);
  state.counters["rss_MiB"] = bench::Median(rss);
  state.counters["mpd_load_ms"] = server.MpdStartMs();
  state.counters["mpd_windows_ms"] = MpdWindowsMs(server);
}

// A key, what to press after it to undo it (nothing: it is its own way back), and whether
// its frame shows.
struct Key {
  std::string name;
  std::string press;
  std::function<bool(const PtyTerminal&)> shows;
  std::string undo = "";
  std::function<bool(const PtyTerminal&)> undone = nullptr;
};

// Times `key` kPresses times into `samples`, each press undone before the next.
void TimeKey(PtyTerminal& nalvo, const Key& key, std::map<std::string, std::vector<double>>& all) {
  for (int i = 0; i < kPresses; ++i) {
    const auto start = Clock::now();
    nalvo.Type(key.press);
    Expect(
        nalvo, [&] { return key.shows(nalvo); }, "\"" + key.name + "\"");
    all[key.name].push_back(Since(start));
    if (!key.undo.empty()) {
      nalvo.Type(key.undo);
      Expect(
          nalvo, [&] { return key.undone(nalvo); }, "the undoing of \"" + key.name + "\"");
    }
    nalvo.WaitQuiet(30ms, 2s);
  }
}

// The selection moved from `row` to the row `by` below it.
std::function<bool(const PtyTerminal&)> Moved(int& row, int by) {
  return [&row, by](const PtyTerminal& nalvo) { return SelectedRow(nalvo) == row + by; };
}

void BM_EveryKeyToFrame(benchmark::State& state) {
  bench::QueueServer& server = TheServer();
  server.Send("stop");  // a still status bar: nothing but the keys changes the screen
  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitForText("Silence 1", 120s)) bench::Die("no first frame:\n" + nalvo->Text());
  // The first song's artist is the first folder's name too: the navigation bar tells the
  // views apart.
  nalvo->Type("2");
  Expect(
      *nalvo, [&] { return NavbarAt(*nalvo, 1) && Shows(*nalvo, kTableY, kFirstFolder); },
      "the top folders");
  nalvo->Type("1");
  Expect(
      *nalvo,
      [&] {
        return NavbarAt(*nalvo, 0) && Shows(*nalvo, kTableY, "Silence 1") &&
               SelectedRow(*nalvo) == 0;
      },
      "the play queue");
  nalvo->WaitQuiet(300ms, 10s);

  std::map<std::string, std::vector<double>> samples;
  int row = 0;
  const auto atRow = [&row](const PtyTerminal& t) { return SelectedRow(t) == row; };
  const auto inFolder = [](const PtyTerminal& t) { return Shows(t, kTableY, "Álbum 1"); };
  const auto atTop = [](const PtyTerminal& t) { return Shows(t, kTableY, kFirstFolder); };
  const auto suggestions = [](const PtyTerminal& t) {
    // The first suggestion covers the bar's bottom edge from its second cell on.
    return !t.Row(kSuggestionRow).starts_with("╚═══");
  };
  for (auto _ : state) {
    // The play queue.
    row = SelectedRow(*nalvo);
    TimeKey(*nalvo, {"queue j", "j", Moved(row, 1), "k", atRow}, samples);
    TimeKey(*nalvo,
            {"2", "2", [](const PtyTerminal& t) { return NavbarAt(t, 1); }, "1",
             [](const PtyTerminal& t) { return NavbarAt(t, 0); }},
            samples);
    TimeKey(*nalvo,
            {"3", "3", [](const PtyTerminal& t) { return NavbarAt(t, 2); }, "1",
             [](const PtyTerminal& t) { return NavbarAt(t, 0); }},
            samples);
    // The top folder: some 23,000 artists.
    nalvo->Type("2gg");
    Expect(
        *nalvo, [&] { return NavbarAt(*nalvo, 1) && atTop(*nalvo); }, "the top folder");
    // The second artist, whose folder holds generated albums (the first holds the playable
    // songs).
    nalvo->WaitQuiet(100ms, 5s);
    row = SelectedRow(*nalvo);
    nalvo->Type("j");
    Expect(
        *nalvo, [&] { return SelectedRow(*nalvo) == row + 1; }, "the second artist");
    row = SelectedRow(*nalvo);
    TimeKey(*nalvo, {"files j", "j", Moved(row, 1), "k", atRow}, samples);
    // Back up, the row number stays what it was below (the folder's first): "j" selects the
    // second artist again.
    const auto atSecond = [&](const PtyTerminal& t) { return atTop(t) && atRow(t); };
    TimeKey(*nalvo, {"l", "l", inFolder, "hj", atSecond}, samples);
    nalvo->Type("l");
    Expect(
        *nalvo, [&] { return inFolder(*nalvo); }, "the artist's folder");
    TimeKey(*nalvo, {"h", "h", atTop, "jl", inFolder}, samples);
    nalvo->Type("h");
    Expect(
        *nalvo, [&] { return atTop(*nalvo); }, "the top folder");
    TimeKey(*nalvo,
            {"G", "G", [](const PtyTerminal& t) { return !Shows(t, kTableY, kFirstFolder); }, "g",
             atTop},
            samples);
    // The live filter over the top folder, opened and given one character ("q": not in the
    // first folder's name, which then leaves the top row).
    TimeKey(
        *nalvo,
        {"filter / q", "/q", [](const PtyTerminal& t) { return !Shows(t, kTableY, kFirstFolder); },
         std::string(testsupport::keys::kEscape), atTop},
        samples);
    // The search bar: one character, its suggestions over the whole library's words.
    nalvo->Type("?");
    Expect(
        *nalvo, [&] { return nalvo->Row(kBarRow).starts_with("║"); }, "the search bar's focus");
    // A character of its own at each press (the suggestions for one already typed are kept):
    // timed until the bar shows it, and until its suggestions show.
    const std::string_view letters = "eaoinrtslucdmhgpbfyw";
    for (int i = 0; i < kPresses; ++i) {
      const std::string typed(1, letters[static_cast<std::size_t>(i) % letters.size()]);
      const auto start = Clock::now();
      nalvo->Type(typed);
      Expect(
          *nalvo, [&] { return nalvo->Row(kBarRow).starts_with("║" + typed); }, "the character");
      samples["search char typed"].push_back(Since(start));
      Expect(
          *nalvo, [&] { return suggestions(*nalvo); }, "the suggestions");
      samples["search char suggestions"].push_back(Since(start));
      nalvo->Type(testsupport::keys::kBackspace);
      Expect(
          *nalvo, [&] { return !suggestions(*nalvo); }, "the empty bar");
      nalvo->WaitQuiet(30ms, 2s);
    }
    nalvo->Type(testsupport::keys::kEscape);
    nalvo->WaitQuiet(100ms, 5s);
    // A search for an artist's name: the grouped result.
    for (int i = 0; i < kPresses; ++i) {
      nalvo->Type("1?Ártist 東京 Nº 0000");
      Expect(
          *nalvo, [&] { return Shows(*nalvo, kSuggestionRow, "Nº 0000"); }, "the suggestion");
      nalvo->Type("\r");
      Expect(
          *nalvo, [&] { return !Shows(*nalvo, kSuggestionRow, "Nº 0000"); }, "the pick");
      const auto start = Clock::now();
      nalvo->Type("\r");
      Expect(
          *nalvo, [&] { return Shows(*nalvo, kTableY, "Artists :"); }, "the search result");
      samples["search enter"].push_back(Since(start));
    }
  }
  double worst = 0;
  for (const auto& [key, times] : samples) {
    const double keyWorst = *std::max_element(times.begin(), times.end());
    state.counters[key + " median_ms"] = bench::Median(times);
    state.counters[key + " worst_ms"] = keyWorst;
    worst = std::max(worst, keyWorst);
  }
  state.counters["worst_ms"] = worst;
  state.SetIterationTime(worst / 1000);
  nalvo->Type(testsupport::keys::Ctrl('c'));
  nalvo->WaitExit(10s);
}

BENCHMARK(BM_Start)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryKeyToFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
