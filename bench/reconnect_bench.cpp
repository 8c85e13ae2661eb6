// The server restarted under a running nalvo: the real binary in a 120x40 pseudo-terminal
// against a real mpd whose 2,000-song queue plays, mpd stopped and started again after each of
// a list of down times. Measured for each restart: from the moment mpd accepts connections
// again (its greeting, seen by a client of the benchmark's own that tries every millisecond)
// until the first frame that shows the server's state again (the status line "Playing", the
// queue in the table). The budget: within 300 ms while mpd comes back within the first five
// seconds after it went, within 1.1 s after that.
//
// Also: nalvo's CPU time over ten seconds without a server (only the tries of the schedule
// run), and Ctrl-C typed while reconnecting until the program has ended.
//
//   reconnect_bench            every down time once
//   reconnect_bench 3          each three times

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"
#include "support/server_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;

constexpr int kColumns = 120;
constexpr int kRows = 40;
constexpr int kStatusRow = kRows - 5;
constexpr int kTableRow = 5;

// How long mpd stays down: spread over the schedule's points, so that its greeting falls at
// every distance from the next try. Its own start-up comes on top.
const std::vector<std::chrono::milliseconds> kDownTimes = {
    100ms, 430ms, 910ms, 1370ms, 1800ms, 2260ms, 2710ms, 3190ms, 3640ms, 4120ms,
    5300ms, 5760ms, 6230ms, 6690ms, 7140ms, 7610ms};

bool Reconnecting(const PtyTerminal& nalvo) {
  return nalvo.Row(kStatusRow).find("Connection lost, reconnecting...") != std::string::npos;
}

bool ShowsTheServer(const PtyTerminal& nalvo) {
  return nalvo.Row(kStatusRow).find("[ Playing ") != std::string::npos &&
         nalvo.Row(kTableRow).find("Silence 1") != std::string::npos;
}

// Reads the program's frames until `until`.
void ReadUntil(PtyTerminal& nalvo, Clock::time_point until) {
  nalvo.WaitUntil([until] { return Clock::now() >= until; }, 60s);
}

// The first moment mpd greets on `port` again, found by a client that tries every millisecond
// (a connect while mpd is still loading waits for the greeting, which comes the moment it
// accepts).
class GreetingWatch {
 public:
  explicit GreetingWatch(std::uint16_t port)
      : thread_([this, port](std::stop_token stop) {
          while (!stop.stop_requested()) {
            if (testsupport::Greet({}, port, 2s)) {
              greeted_ = Clock::now();
              return;
            }
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  Clock::time_point Wait() {
    thread_.join();
    return greeted_;
  }

 private:
  Clock::time_point greeted_{};
  std::jthread thread_;
};

struct Sample {
  double sinceLossMs;  // from the stop until mpd greeted again
  double frameMs;      // from the greeting until the frame
};

void Print(const char* what, const std::vector<Sample>& samples, double budgetMs) {
  std::vector<double> frames;
  for (const Sample& s : samples) frames.push_back(s.frameMs);
  if (frames.empty()) return;
  const double worst = *std::max_element(frames.begin(), frames.end());
  std::printf("%-34s %3zu  median %6.1f ms  worst %6.1f ms  budget %6.0f ms  %s\n", what,
              frames.size(), bench::Median(frames), worst, budgetMs,
              worst <= budgetMs ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 1;
  bench::QueueServer server({.length = 2'000, .playable = 1});
  testsupport::RealMpd& mpd = server.Mpd();
  server.Send("play 0");
  if (!server.Playing()) bench::Die("the silent song does not play:\n" + mpd.Log());

  auto nalvo = testsupport::StartNalvo(server.Home(), {.cols = kColumns, .rows = kRows});
  if (!nalvo->WaitUntil([&] { return ShowsTheServer(*nalvo); }, 30s))
    bench::Die("no first frame; the screen shows:\n" + nalvo->Text());

  std::vector<Sample> early;
  std::vector<Sample> late;
  for (int round = 0; round < rounds; ++round) {
    for (const std::chrono::milliseconds down : kDownTimes) {
      nalvo->WaitQuiet(200ms, 5s);
      const auto stopped = Clock::now();
      mpd.Stop();
      if (!nalvo->WaitUntil([&] { return Reconnecting(*nalvo); }, 5s))
        bench::Die("no reconnecting line; the screen shows:\n" + nalvo->Text());
      ReadUntil(*nalvo, stopped + down);
      GreetingWatch watch(mpd.Port());
      if (auto resumed = mpd.Resume(); !resumed) bench::Die(resumed.error().message);
      std::optional<Clock::time_point> shown;
      if (nalvo->WaitUntil([&] { return ShowsTheServer(*nalvo); }, 10s)) shown = Clock::now();
      const auto greeted = watch.Wait();
      if (!shown) bench::Die("the server never showed again:\n" + nalvo->Text());
      const Sample sample{
          std::chrono::duration<double, std::milli>(greeted - stopped).count(),
          std::chrono::duration<double, std::milli>(*shown - greeted).count()};
      std::printf("down %5lld ms: mpd greeted %7.1f ms after the stop, frame %6.1f ms later\n",
                  static_cast<long long>(down.count()), sample.sinceLossMs, sample.frameMs);
      (sample.sinceLossMs < 5'000 ? early : late).push_back(sample);
    }
  }

  // Ten seconds without a server: only the schedule's tries cost anything.
  nalvo->WaitQuiet(200ms, 5s);
  mpd.Stop();
  if (!nalvo->WaitUntil([&] { return Reconnecting(*nalvo); }, 5s)) bench::Die("not reconnecting");
  const double before = bench::ProcessCpuSeconds(nalvo->Pid());
  ReadUntil(*nalvo, Clock::now() + 10s);
  const double idleMs = (bench::ProcessCpuSeconds(nalvo->Pid()) - before) * 1000;

  // Ctrl-C while reconnecting.
  const auto pressed = Clock::now();
  nalvo->Type(testsupport::keys::Ctrl('c'));
  if (!nalvo->WaitExit(10s)) bench::Die("Ctrl-C did not end the program");
  const double quitMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();

  std::printf("\n%-34s %3s\n", "mpd greeted again", "n");
  Print("within 5 s of the stop", early, 300);
  Print("later", late, 1'100);
  std::printf("%-34s %.1f ms of CPU over 10 s\n", "without a server", idleMs);
  std::printf("%-34s %.1f ms (budget 200 ms)\n", "Ctrl-C while reconnecting, to exit", quitMs);
  return 0;
}
