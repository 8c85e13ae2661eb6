/*
 * Runs one client at a time in a pseudo-terminal beside a fresh mpd whose 50,000-song queue a
 * Changer alters every kEvery, and prints one markdown row per client. Run interleaves the
 * changes, which keep their own schedule, with keys typed every kKeyEvery. The keys land
 * alternately on a change and at a random offset between two, and each is timed until its frame or
 * the client's first output. Afterwards Run reads the client's CPU time and waits for the server's
 * top three titles to appear after the last change. QueueUnderChanges builds each server, takes
 * the URIs to add from the queue's first 500 songs, and formats the Figures that Run returns.
 */
#include "queue_changes.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

#include "term/color.h"

#include "support.h"
#include "support/nalvo_session.h"
#include "support/pty_terminal.h"

namespace bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;

constexpr std::size_t kQueue = 50'000;
constexpr auto kEvery = 100ms;
constexpr auto kKeyEvery = 300ms;
constexpr int kColumns = 120;
constexpr int kRows = 40;
// nalvo's main table: its first inner cell, right of the navigation column.
constexpr int kTableX = 17 + 2;
constexpr int kTableY = 3 + 2;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The values of `key` lines in a reply, in order.
std::vector<std::string> Values(const std::string& reply, std::string_view key) {
  // The reply is prefixed with a newline so that a key on its first line matches the same "\nkey:
  // " pattern as the rest; a value on a last line with no newline runs to the reply's end.
  std::vector<std::string> values;
  const std::string prefix = "\n" + std::string(key) + ": ";
  const std::string text = "\n" + reply;
  for (std::size_t at = text.find(prefix); at != std::string::npos;
       at = text.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    values.push_back(text.substr(start, text.find('\n', start) - start));
  }
  return values;
}

// The other client: one change to the queue at a time, the queue's length kept about even.
class Changer {
 public:
  Changer(const QueueServer& server, std::vector<std::string> uris)
      : server_(server), uris_(std::move(uris)) {}

  // Each of the four kinds is equally likely, and the fixed seed gives every client the same
  // sequence of commands. pick(length_) yields 0 to length_-1, so length_ must follow the server's
  // queue for the positions to stay inside it.
  void Next() {
    const auto pick = [this](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    };
    std::string line;
    switch (pick(4)) {
      case 0:
        line = "add \"" + uris_[pick(uris_.size())] + "\"";
        ++length_;
        break;
      case 1:
        line = "add \"" + uris_[pick(uris_.size())] + "\" " + std::to_string(pick(length_));
        ++length_;
        break;
      case 2:
        line = "delete " + std::to_string(pick(length_));
        --length_;
        break;
      default:
        line = "move " + std::to_string(pick(length_)) + " " + std::to_string(pick(length_));
        break;
    }
    server_.Send(line);
    ++made_;
  }
  int Made() const { return made_; }

 private:
  const QueueServer& server_;
  std::vector<std::string> uris_;
  std::mt19937 random_{25};
  std::size_t length_ = kQueue;
  int made_ = 0;
};

// Whether nalvo's table shows its selection on row `row` (black on the row's colour).
bool SelectedRow(const PtyTerminal& nalvo, int row) {
  // Only the row's first inner cell is read; its foreground is palette colour 0 when the selection
  // is on that row.
  return nalvo.Cell(kTableX, kTableY + row).foreground == term::Color::Palette(0);
}

// cpuShare is CPU seconds per wall second of the run; lastShownMs stays -1 when the final queue
// never shows within the wait.
struct Figures {
  double cpuShare = 0;
  // Keys typed right after a change (the screen busy with it), and at a moment picked at
  // random between two changes.
  std::vector<double> keyMs[2];
  double lastShownMs = -1;
  int changes = 0;
};

Figures Run(const ChangedClient& client, const QueueServer& server,
            const std::vector<std::string>& uris, std::chrono::seconds duration) {
  Figures f;
  const auto home = ClientHome(server, server.Mpd().Port());
  auto terminal = LaunchClient(client.program, server.Mpd().Port(), *home, kColumns, kRows);
  if (!terminal->WaitForText("Silence 1", 120s))
    Die(client.name + " showed no queue:\n" + terminal->Text());
  // Letting the start-up frames settle first keeps them out of the CPU figure and out of the first
  // key's time.
  terminal->WaitQuiet(300ms, 10s);
  Changer changer(server, uris);
  const double cpuBefore = ProcessCpuSeconds(terminal->Pid());
  const auto start = Clock::now();
  auto nextChange = start;
  auto nextKey = start + kKeyEvery;
  bool down = true;
  bool atRandom = false;
  std::mt19937 random(7);
  const auto offset = [&random] {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 95)(random));
  };
  while (Clock::now() - start < duration) {
    // Changes on time; keys between them.
    const auto wake = std::min(nextChange, nextKey);
    // WaitUntil is used instead of a sleep, so the client's output keeps being read while the loop
    // waits.
    terminal->WaitUntil([&] { return Clock::now() >= wake; }, 5s);
    // A due change goes first and the loop starts over, so changes hold their 100 ms grid and a
    // key due at the same moment is typed right after the change.
    if (Clock::now() >= nextChange) {
      changer.Next();
      nextChange += kEvery;
      continue;
    }
    std::vector<double>& timed = f.keyMs[atRandom ? 1 : 0];
    // Every other key at a random moment: the one after it comes with a change again.
    nextKey += atRandom ? kKeyEvery - (nextKey - start) % kEvery : kKeyEvery + offset();
    atRandom = !atRandom;
    // Alternating down and up keeps the selection moving between the table's first two rows; the
    // peers get the arrow keys as sent in application cursor mode.
    const std::string key = client.nalvo ? (down ? "j" : "k") : (down ? "\x1bOB" : "\x1bOA");
    if (client.nalvo) {
      const auto typed = Clock::now();
      terminal->Type(key);
      const int row = down ? 1 : 0;
      // After a down key the selection sits on row 1, after an up key on row 0. A key whose frame
      // does not come within 5 s adds no sample.
      if (terminal->WaitUntil([&] { return SelectedRow(*terminal, row); }, 5s))
        timed.push_back(Ms(Clock::now() - typed));
    } else {
      // A quiet moment first keeps output from an earlier change from being taken as the reply to
      // the key, which is the first byte past the output seen before it.
      terminal->WaitQuiet(10ms, 100ms);
      const std::size_t before = terminal->Output().size();
      const auto typed = Clock::now();
      terminal->Type(key);
      if (terminal->WaitUntil([&] { return terminal->Output().size() > before; }, 5s))
        timed.push_back(Ms(Clock::now() - typed));
    }
    down = !down;
  }
  const auto elapsed = Clock::now() - start;
  f.cpuShare = (ProcessCpuSeconds(terminal->Pid()) - cpuBefore) /
               std::chrono::duration<double>(elapsed).count();
  f.changes = changer.Made();

  // The last change: the top rows must come to show the server's queue as it is now.
  auto top = server.Mpd().Command("playlistinfo 0:3");
  if (!top) Die("mpd refused playlistinfo");
  const std::vector<std::string> titles = Values(*top, "Title");
  // This is the final change's scheduled time, so lastShownMs also counts any delay before it was
  // sent.
  const auto last = nextChange - kEvery;
  if (terminal->WaitUntil(
          [&] {
            const std::string text = terminal->Text();
            return std::all_of(titles.begin(), titles.end(), [&](const std::string& title) {
              return text.find(title) != std::string::npos;
            });
          },
          10s))
    f.lastShownMs = Ms(Clock::now() - last);
  terminal->Signal(SIGTERM);
  terminal->WaitExit(5s);
  return f;
}

}  // namespace

void QueueUnderChanges(const std::vector<ChangedClient>& clients, std::chrono::seconds duration) {
  std::printf("\n### 50,000-song queue, another client changing it every 100 ms for %lld s\n\n",
              static_cast<long long>(duration.count()));
  std::printf("| client | CPU %% of a core | key → frame ms, right after a change: median / "
              "max | at a random moment: median / max | changes | last change shown after ms |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const ChangedClient& client : clients) {
    // A fresh server for each: the same queue to start from.
    QueueServer server({.length = kQueue,
                        .playable = 1,
                        .mpdConfig = {"max_playlist_length \"60000\"",
                                      "max_command_list_size \"65536\"",
                                      "max_output_buffer_size \"262144\""}});
    server.Send("play 0");
    server.Send("pause 1");
    // The file URIs of these 500 songs are what the Changer adds.
    auto listed = server.Mpd().Command("playlistinfo 0:500");
    if (!listed) Die("mpd refused playlistinfo");
    const Figures f = Run(client, server, Values(*listed, "file"), duration);
    const auto keys = [&client](const std::vector<double>& ms) {
      // A dash means no key was timed; a peer's cell is marked because its figure is the time to
      // first output, not to a frame.
      if (ms.empty()) return std::string("-");
      char text[64];
      std::snprintf(text, sizeof text, "%.2f / %.2f%s", Median(ms),
                    *std::max_element(ms.begin(), ms.end()), client.nalvo ? "" : " (first output)");
      return std::string(text);
    };
    std::printf("| %s | %.1f | %s | %s | %d | %.0f |\n", client.name.c_str(), 100 * f.cpuShare,
                keys(f.keyMs[0]).c_str(), keys(f.keyMs[1]).c_str(), f.changes, f.lastShownMs);
    // Flushing lets each row appear as soon as its client is done.
    std::fflush(stdout);
  }
}

}  // namespace bench
