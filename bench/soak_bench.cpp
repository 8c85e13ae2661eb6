// nalvo left open for a long time while another client works the server and mpd restarts
// under it: the real binary in a 150x60 pseudo-terminal against a real mpd over a 3,000-song
// library (every song playable: each is a hard link to one silent file) whose queue starts
// with 100 songs.
//
// Every 100-500 ms (a seeded random interval; the seed is printed) the benchmark's own client
// makes one random change: adds, deletes or moves a song, sets random, repeat, single or
// consume, the volume, plays, pauses or skips, keeping the queue between 20 and 200 songs.
// It reads the server's state after each change, and every state the server was seen in must
// come to show on one whole frame, that one or a later one: the queue's rows on screen (title
// and artist; from the first row, or from the last ones once the table, having held the whole
// queue, pins its end), the status line (state, modes, volume) and the current song's line.
// A state shown within 2 s passes a checkpoint; one that does not is a mismatch, recorded with what the
// screen showed against what the server had. A screen at rest is checked against the server
// every second too.
//
// Every restart period mpd stops, stays down 1-3 s and starts again on the same port and
// state file (the queue survives); nalvo must show "Connection lost, reconnecting...", then
// the server's state again within 5 s of mpd greeting again (a reconnect seen).
//
// Figures at the end: nalvo's RSS and VmHWM at the start, at samples between, at the middle and
// at the end; its CPU time; the changes, checkpoints, restarts, reconnects and mismatches; the
// settle times after changes and after restarts. Exit status 1 when a state was not shown,
// a restart was not followed, nalvo ended, or its RSS at the end is more than 10 % above
// its RSS at the middle.
//
//   soak_bench                 one hour, mpd restarted every ten minutes
//   soak_bench --quick         ten minutes, one restart in the middle
//   soak_bench --seconds 120 --restart-every 60 --seed 7
//   soak_bench --undecodable   the generated songs fail to decode, so that mpd skips
//                              through the queue (and empties it in consume mode) by itself

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "soak_changes.h"
#include "soak_state.h"
#include "support.h"
#include "support/library_database.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using bench::Die;
using bench::ServerState;
using testsupport::PtyTerminal;

constexpr int kColumns = 150;  // wide enough that no title or artist is cut
constexpr int kRows = 60;
constexpr std::size_t kLibrary = 3'000;
constexpr std::size_t kQueued = 100;
constexpr std::size_t kMinQueue = 20;
constexpr std::size_t kMaxQueue = 200;
constexpr auto kChangeBound = 2s;
constexpr auto kRestartBound = 5s;  // from mpd greeting again
constexpr auto kRecheckEvery = 1s;  // a screen at rest against the server
constexpr auto kPollEvery = 250ms;  // the server asked again while the screen shows nothing known
constexpr double kRssGrowthLimit = 0.10;

struct Options {
  std::chrono::seconds duration = 3600s;
  std::chrono::seconds restartEvery = 600s;
  unsigned seed = std::random_device{}();
  // The generated songs fail to decode: mpd runs through the queue by itself.
  bool undecodable = false;
};

Options Parse(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) Die("missing value after " + std::string(arg));
      return std::strtoul(argv[++i], nullptr, 10);
    };
    if (arg == "--quick") {
      options.duration = 600s;
      options.restartEvery = 300s;
    } else if (arg == "--seconds") {
      options.duration = std::chrono::seconds(value());
    } else if (arg == "--restart-every") {
      options.restartEvery = std::chrono::seconds(std::max(value(), 1UL));
    } else if (arg == "--undecodable") {
      options.undecodable = true;
    } else if (arg == "--seed") {
      options.seed = static_cast<unsigned>(value());
    } else {
      Die("usage: soak_bench [--quick] [--seconds N] [--restart-every N] [--seed N] "
          "[--undecodable]");
    }
  }
  return options;
}

// A silent WAV of `seconds` in 16-bit samples (8 kHz, mono): mpd's decoder for the other
// songs' names (.flac, .mp3, .ogg) reads it by its content, which it cannot in 8-bit samples.
void WriteSilentWav16(const std::filesystem::path& path, int seconds) {
  constexpr std::uint32_t kRate = 8'000;
  const std::uint32_t data = kRate * 2 * static_cast<std::uint32_t>(seconds);
  std::ofstream out(path, std::ios::binary);
  const auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  out << "RIFF";
  put(36 + data, 4);
  out << "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kRate, 4);
  put(kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  out << "data";
  put(data, 4);
  const std::vector<char> second(kRate * 2, 0);
  for (int i = 0; i < seconds; ++i)
    out.write(second.data(), static_cast<std::streamsize>(second.size()));
  if (!out) Die("cannot write " + path.string());
}

// The library's URIs, each generated song a hard link to one silent file: a WAV under any
// name, which mpd's decoders recognise by its content when its samples are 16-bit. With
// `undecodable`, the 8-bit playable song's file, which mpd reads only under a .wav name.
std::vector<std::string> LinkTheSongs(const bench::QueueServer& server, bool undecodable) {
  const std::filesystem::path music = server.Mpd().MusicDirectory();
  std::filesystem::path silence = music / "silence.wav";
  WriteSilentWav16(silence, bench::kSilenceSeconds);
  if (undecodable) silence = music / "Test Tones" / bench::kSilenceAlbum / "silence 1.wav";
  std::vector<std::string> uris = {"Test Tones/" + std::string(bench::kSilenceAlbum) +
                                   "/silence 1.wav"};
  for (const testsupport::GeneratedSong& song : testsupport::GenerateSongs(kLibrary - 1)) {
    const std::filesystem::path file = music / song.Uri();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::create_hard_link(silence, file, ec);
    if (ec) Die("cannot link " + file.string() + ": " + ec.message());
    uris.push_back(song.Uri());
  }
  return uris;
}

struct MemorySample {
  std::string when;
  double seconds;
  double rssMib;
  double hwmMib;
};

struct Mismatch {
  double atSeconds;
  std::string what;  // the change or event whose state did not show
  std::string difference;
};

class Soak {
 public:
  Soak(const Options& options, bench::QueueServer& server, PtyTerminal& nalvo,
       bench::ScreenLayout layout, std::vector<std::string> library)
      : options_(options),
        server_(server),
        nalvo_(nalvo),
        layout_(layout),
        changes_(options.seed, std::move(library), kMinQueue, kMaxQueue) {}

  void Run();
  int Report() const;  // the exit status

 private:
  // A state the screen is to show, from the moment `at` (its serial given by Remember).
  struct Pending {
    std::size_t serial;
    Clock::time_point at;
    Clock::duration bound;
    std::string what;
    // kUnseen: a change that alters nothing on the screen.
    enum Kind { kChange, kUnseen, kRestart, kServer } kind;
  };

  double Since(Clock::time_point t) const {
    return std::chrono::duration<double>(t - start_).count();
  }
  // Reads frames until `until`, `done` holds or nalvo has ended.
  void ReadFrames(Clock::time_point until, const std::function<bool()>& done = {});
  void OnFrame();
  // Settles every pending state up to the newest one the screen shows; true when it shows one.
  bool Match(Clock::time_point now);
  void Remember(const ServerState& state, Pending pending);
  void MakeChange();
  void Restart();
  void CheckBound(Clock::time_point now);
  std::optional<ServerState> Poll();
  void SampleMemory(const std::string& when);

  const Options& options_;
  bench::QueueServer& server_;
  PtyTerminal& nalvo_;
  bench::ScreenLayout layout_;
  bench::ChangeMaker changes_;
  Clock::time_point start_;
  bool serverUp_ = true;
  bool alive_ = true;
  std::string death_;

  // The states not yet shown, oldest first, and the newest one seen at all.
  std::deque<std::pair<std::size_t, ServerState>> unshown_;
  std::deque<Pending> pending_;
  std::size_t nextSerial_ = 0;
  ServerState latest_;
  Clock::time_point lastCheck_;
  Clock::time_point lastPoll_;

  std::map<std::string, int> made_;  // changes by kind
  int refused_ = 0;
  int unseenChanges_ = 0;  // changes that alter nothing on the screen
  int checkpoints_ = 0;
  int restarts_ = 0;
  int reconnects_ = 0;
  int lost_ = 0;  // states never shown
  std::vector<Mismatch> mismatches_;
  std::vector<double> changeSettleMs_;
  std::vector<double> restartSettleMs_;
  std::vector<MemorySample> memory_;
  double cpuSeconds_ = 0;
};

void Soak::ReadFrames(Clock::time_point until, const std::function<bool()>& done) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  // Up to `until`, never returning early for the time alone: a call whose time is already up
  // still looks at every frame that has come, so that frames never wait in the harness.
  nalvo_.WaitUntil(
      [&] {
        OnFrame();
        return done && done();
      },
      std::max(left, 0ms));
  if (alive_ && !nalvo_.Running()) {
    alive_ = false;
    death_ = "nalvo ended (status " + std::to_string(nalvo_.ExitCode()) + ", signal " +
             std::to_string(nalvo_.TermSignal()) + ") at " + std::to_string(Since(Clock::now())) +
             " s; its screen:\n" + nalvo_.Text();
  }
}

void Soak::OnFrame() {
  if (!serverUp_) return;
  const auto now = Clock::now();
  if (!pending_.empty()) {
    if (!Match(now) && now - lastPoll_ >= kPollEvery) {
      // The server may have moved by itself (a song ended, a restart restored its state).
      lastPoll_ = now;
      if (auto state = Poll(); state && *state != latest_)
        Remember(*state, {.serial = 0,
                          .at = now,
                          .bound = kChangeBound,
                          .what = "the server by itself",
                          .kind = Pending::kServer});
    }
    CheckBound(now);
    return;
  }
  if (now - lastCheck_ < kRecheckEvery) return;
  lastCheck_ = now;
  if (!bench::Difference(nalvo_, layout_, latest_)) return;
  if (auto state = Poll())
    Remember(*state, {.serial = 0,
                      .at = now,
                      .bound = kChangeBound,
                      .what = "a screen at rest",
                      .kind = Pending::kServer});
}

bool Soak::Match(Clock::time_point now) {
  for (auto it = unshown_.rbegin(); it != unshown_.rend(); ++it) {
    if (bench::Difference(nalvo_, layout_, it->second)) continue;
    const std::size_t shown = it->first;
    while (!pending_.empty() && pending_.front().serial <= shown) {
      const Pending& p = pending_.front();
      const double ms = Ms(now - p.at).count();
      if (p.kind == Pending::kChange) changeSettleMs_.push_back(ms);
      if (p.kind == Pending::kRestart) restartSettleMs_.push_back(ms);
      ++checkpoints_;
      pending_.pop_front();
    }
    while (!unshown_.empty() && unshown_.front().first <= shown) unshown_.pop_front();
    return true;
  }
  return false;
}

void Soak::Remember(const ServerState& state, Pending pending) {
  pending.serial = nextSerial_++;
  unshown_.emplace_back(pending.serial, state);
  pending_.push_back(std::move(pending));
  latest_ = state;
}

void Soak::CheckBound(Clock::time_point now) {
  if (pending_.empty() || now - pending_.front().at <= pending_.front().bound) return;
  const Pending& late = pending_.front();
  const std::optional<ServerState> fresh = Poll();
  const ServerState& server = fresh ? *fresh : latest_;
  const auto difference = bench::Difference(nalvo_, layout_, server);
  Mismatch mismatch{Since(now), late.what,
                    difference.value_or("the screen shows the server now, but not in time")};
  std::printf("MISMATCH at %.1f s, %.0f ms after \"%s\": %s\n", mismatch.atSeconds,
              Ms(now - late.at).count(), mismatch.what.c_str(), mismatch.difference.c_str());
  std::fflush(stdout);
  mismatches_.push_back(std::move(mismatch));
  // What was pending is lost; from here the screen is to show the server as it is now.
  lost_ += static_cast<int>(pending_.size());
  pending_.clear();
  unshown_.clear();
  Remember(server, {.serial = 0,
                    .at = now,
                    .bound = kChangeBound,
                    .what = "the server after a mismatch",
                    .kind = Pending::kServer});
}

std::optional<ServerState> Soak::Poll() {
  lastPoll_ = Clock::now();
  return bench::ReadServerState(server_.Mpd());
}

void Soak::MakeChange() {
  const bench::ChangeMaker::Change change = changes_.Next(latest_);
  const auto at = Clock::now();
  if (!server_.Mpd().Command(change.command)) {
    ++refused_;  // "next" while stopped, a position the queue no longer has
    return;
  }
  ++made_[change.kind];
  auto state = Poll();
  if (!state) Die("the server did not answer after \"" + change.command + "\"");
  // A change the screen does not show (a song moved below its rows) settles at once: it is a
  // checkpoint, not a settle time.
  const bool shows = !bench::SameOnScreen(*state, latest_, layout_);
  if (!shows) ++unseenChanges_;
  Remember(*state, {.serial = 0,
                    .at = at,
                    .bound = kChangeBound,
                    .what = change.command,
                    .kind = shows ? Pending::kChange : Pending::kUnseen});
}

void Soak::Restart() {
  // The changes so far shown first, so that the restart's own state is measured alone.
  ReadFrames(Clock::now() + kChangeBound + 1s, [&] { return pending_.empty(); });
  if (!alive_) return;
  const auto gap = std::chrono::milliseconds(changes_.Between(1'000, 3'000));
  ++restarts_;
  server_.Mpd().Stop();
  serverUp_ = false;
  bool sawReconnecting = false;
  ReadFrames(Clock::now() + gap, [&] {
    sawReconnecting = sawReconnecting || bench::Reconnecting(nalvo_, layout_);
    return false;
  });
  if (auto resumed = server_.Mpd().Resume(); !resumed) Die(resumed.error().message);
  const auto greeted = Clock::now();
  serverUp_ = true;
  // What the screen had still to show is now the restarted server's to show.
  for (Pending& p : pending_) {
    p.at = greeted;
    p.bound = kRestartBound;
    p.kind = Pending::kServer;
  }
  auto state = Poll();
  if (!state) Die("the restarted server did not answer");
  Remember(*state, {.serial = 0,
                    .at = greeted,
                    .bound = kRestartBound,
                    .what = "mpd's restart " + std::to_string(restarts_),
                    .kind = Pending::kRestart});
  ReadFrames(greeted + kRestartBound + 1s,
             [&] { return pending_.empty() && !bench::Reconnecting(nalvo_, layout_); });
  if (sawReconnecting && !bench::Reconnecting(nalvo_, layout_)) ++reconnects_;
  std::printf("restart %d at %.0f s: down %lld ms, reconnecting line %s\n", restarts_,
              Since(greeted), static_cast<long long>(gap.count()),
              sawReconnecting ? "seen" : "NOT SEEN");
  std::fflush(stdout);
}

void Soak::SampleMemory(const std::string& when) {
  memory_.push_back({when, Since(Clock::now()), bench::ProcessStatusMib(nalvo_.Pid(), "VmRSS"),
                     bench::ProcessStatusMib(nalvo_.Pid(), "VmHWM")});
}

void Soak::Run() {
  start_ = Clock::now();
  lastCheck_ = lastPoll_ = start_;
  latest_ = *Poll();
  Remember(latest_, {.serial = 0,
                     .at = start_,
                     .bound = kChangeBound,
                     .what = "the start",
                     .kind = Pending::kServer});
  ReadFrames(start_ + kChangeBound + 1s, [&] { return pending_.empty(); });
  const double cpuBefore = bench::ProcessLifetimeCpuSeconds(nalvo_.Pid());
  SampleMemory("start");

  const auto end = start_ + options_.duration;
  const auto sampleEvery =
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.duration) / 8;
  int samples = 0;
  auto nextSample = start_ + sampleEvery;
  auto nextRestart = start_ + options_.restartEvery;
  auto nextChange = Clock::now();
  while (alive_ && Clock::now() < end) {
    const auto now = Clock::now();
    if (now >= nextSample) {
      ++samples;
      SampleMemory(samples == 4 ? "middle" : "sample");
      nextSample += sampleEvery;
    }
    if (now >= nextRestart) {
      Restart();
      nextRestart += options_.restartEvery;
      continue;
    }
    // After a mismatch the screen is left to catch up before anything changes again.
    const bool recovering = !pending_.empty() && (pending_.back().kind == Pending::kServer ||
                                                  pending_.back().kind == Pending::kRestart);
    if (now >= nextChange && !recovering) {
      MakeChange();
      nextChange = Clock::now() + std::chrono::milliseconds(changes_.Between(100, 500));
    }
    ReadFrames(std::min({nextChange, nextRestart, nextSample, end}));
  }
  // The last changes shown.
  ReadFrames(Clock::now() + kChangeBound + 1s, [&] { return pending_.empty(); });
  if (alive_) {
    SampleMemory("end");
    cpuSeconds_ = bench::ProcessLifetimeCpuSeconds(nalvo_.Pid()) - cpuBefore;
  }
}

void PrintSettle(const char* what, const std::vector<double>& ms, Clock::duration bound) {
  const double worst = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  std::printf(
      "%-28s %6zu  median %7.1f ms  worst %7.1f ms  (bound %lld ms)\n", what, ms.size(),
      bench::Median(ms), worst,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()));
}

int Soak::Report() const {
  std::printf("\nnalvo memory (MiB):\n");
  for (const MemorySample& m : memory_)
    std::printf("  %-7s %7.0f s  VmRSS %6.1f  VmHWM %6.1f\n", m.when.c_str(), m.seconds, m.rssMib,
                m.hwmMib);
  const auto middle = std::find_if(memory_.begin(), memory_.end(),
                                   [](const MemorySample& m) { return m.when == "middle"; });
  bool grew = false;
  if (middle != memory_.end() && memory_.back().when == "end") {
    const double growth = memory_.back().rssMib / middle->rssMib - 1;
    grew = growth > kRssGrowthLimit;
    std::printf("RSS from the middle to the end: %+.1f %% (the rule: at most %+.0f %%)  %s\n",
                growth * 100, kRssGrowthLimit * 100, grew ? "GREW" : "ok");
  }
  const double seconds = options_.duration.count();
  std::printf("nalvo CPU: %.2f s over %.0f s (%.2f %% of one core)\n", cpuSeconds_, seconds,
              cpuSeconds_ / seconds * 100);

  int made = 0;
  std::string kinds;
  for (const auto& [kind, count] : made_) {
    made += count;
    kinds += " " + kind + " " + std::to_string(count);
  }
  std::printf("changes: %d (%s), refused by the server: %d\n", made,
              kinds.empty() ? "" : kinds.c_str() + 1, refused_);
  std::printf("changes that alter nothing on the screen: %d (no settle time)\n", unseenChanges_);
  std::printf("checkpoints passed: %d, states never shown: %d\n", checkpoints_, lost_);
  std::printf("restarts: %d, reconnects seen: %d\n", restarts_, reconnects_);
  std::printf("mismatches: %zu\n", mismatches_.size());
  for (const Mismatch& m : mismatches_)
    std::printf("  at %.1f s after \"%s\": %s\n", m.atSeconds, m.what.c_str(),
                m.difference.c_str());
  PrintSettle("settle after a change", changeSettleMs_, kChangeBound);
  PrintSettle("settle after a restart", restartSettleMs_, kRestartBound);
  if (!alive_) std::printf("%s\n", death_.c_str());

  const bool failed =
      !alive_ || !mismatches_.empty() || lost_ > 0 || grew || reconnects_ != restarts_;
  std::printf(
      "%s (fails when a state did not show in time, a restart was not followed, nalvo "
      "ended, or its RSS grew more than %.0f %% from the middle to the end)\n",
      failed ? "FAIL" : "PASS", kRssGrowthLimit * 100);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = Parse(argc, argv);
  std::printf("seed %u, %lld s, mpd restarted every %lld s, %dx%d, %zu songs, queue %zu-%zu\n",
              options.seed, static_cast<long long>(options.duration.count()),
              static_cast<long long>(options.restartEvery.count()), kColumns, kRows, kLibrary,
              kMinQueue, kMaxQueue);
  std::fflush(stdout);
  bench::QueueServer server({.length = kLibrary,
                             .queued = kQueued,
                             .playable = 1,
                             .mpdConfig = {"audio_output {\n  type \"null\"\n  name \"soft\"\n"
                                           "  mixer_type \"software\"\n}"}});
  std::vector<std::string> library = LinkTheSongs(server, options.undecodable);
  server.Send("setvol 70");
  server.Send("play 0");
  if (!server.Playing()) Die("the silent song does not play:\n" + server.Mpd().Log());

  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  bench::ScreenLayout layout{.cols = kColumns, .rows = kRows};
  if (!nalvo->WaitUntil([&] { return bench::ShownQueueRows(*nalvo, layout) >= 10; }, 30s))
    Die("no first frame; the screen shows:\n" + nalvo->Text());
  nalvo->WaitQuiet(300ms, 5s);
  layout.visibleRows = bench::ShownQueueRows(*nalvo, layout);
  std::printf("queue rows on the screen: %d\n", layout.visibleRows);

  Soak soak(options, server, *nalvo, layout, std::move(library));
  soak.Run();
  return soak.Report();
}
