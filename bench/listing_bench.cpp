// Reading a 100,000-song library from a real mpd (the generated database, no audio files):
//
// - the whole listing ("listallinfo /") from a server whose output buffer is big enough,
//   once as raw bytes over a plain socket and once through mpd::Connection into attribute
//   maps: the difference is what parsing costs;
// - the listing from a server with default settings, which refuses the whole listing:
//   ListAllSongs end to end, next to what the refusal alone costs and to the raw transfer of
//   the same parts; and the same parts asked one after another, each once the last is parsed
//   (as before the next window was asked for ahead).
//
// Times are wall-clock: most of the work happens in the server process.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <string_view>

#include "client/library.h"
#include "mpd/connection.h"
#include "mpd/listing.h"
#include "raw_client.h"
#include "support.h"
#include "support/library_database.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kSongs = 100'000;
constexpr std::size_t kWindow = 16384;  // what ListAllSongs asks for first

using bench::Die;
using testsupport::RealMpd;

// Two servers over the same generated database, started on first use and kept for the
// whole run.
struct Servers {
  testsupport::TempDir dir;
  std::unique_ptr<RealMpd> roomy;     // output buffer large enough for the whole listing
  std::unique_ptr<RealMpd> standard;  // mpd's default settings

  Servers() {
    const auto db = dir.Path() / "db";
    if (auto written = testsupport::WriteGeneratedDatabase(db, kSongs); !written)
      Die(written.error().message);
    auto a =
        RealMpd::Start({.database = db, .extraConfig = {R"(max_output_buffer_size "262144")"}});
    if (!a) Die(a.error().message);
    auto b = RealMpd::Start({.database = db});
    if (!b) Die(b.error().message);
    roomy = std::move(*a);
    standard = std::move(*b);
  }
};

Servers& Library() {
  static Servers servers;
  return servers;
}

std::unique_ptr<mpd::Connection> Open(const RealMpd& server) {
  auto conn = mpd::Connection::Open(
      mpd::ComposeAddress(server.NetworkType(), server.NetworkAddress(), server.PortText()));
  if (!conn) Die(conn.error().message);
  // The tags start-up asks for.
  (*conn)->LimitTags({"Artist", "Album", "Title", "Track", "Disc"});
  return std::move(*conn);
}

void BM_ListAllInfo_RawSocket(benchmark::State& state) {
  bench::RawClient client(Library().roomy->Port());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto reply = client.Ask(R"(listallinfo "/")");
    if (!reply) Die("the server refused the whole listing");
    bytes = reply->bytes;
  }
  state.counters["reply_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ListAllInfo_Connection(benchmark::State& state) {
  auto conn = Open(*Library().roomy);
  std::size_t songs = 0;
  for (auto _ : state) {
    auto reply = conn->Run("listallinfo", {"/"});
    if (!reply) Die(reply.error().message);
    songs = reply->size();
    state.PauseTiming();  // freeing the reply is not part of reading it
    reply = {};
    state.ResumeTiming();
  }
  state.counters["songs"] = static_cast<double>(songs);
}

// As start-up reads the library: each song filed into the library model as it arrives.
void FileTheListing(benchmark::State& state, const RealMpd& server, bool windowsFirst) {
  auto conn = Open(server);
  std::size_t songs = 0;
  for (auto _ : state) {
    auto library = std::make_unique<client::Library>();
    auto read = mpd::ListAllSongs(
        *conn, [&library](mpd::Attributes& song) { library->Add(song); }, windowsFirst);
    if (!read) Die(read.error().message);
    library->Finish();
    songs = library->Songs();
    state.PauseTiming();  // freeing the library is not part of reading it
    library.reset();
    state.ResumeTiming();
  }
  if (songs != kSongs) Die("the library holds " + std::to_string(songs) + " songs");
  state.counters["songs"] = static_cast<double>(songs);
}

// The same windows one after another, each asked for once the last is parsed: how the
// windows were read before the next was asked for ahead.
void BM_FileTheListing_WindowsOneByOne(benchmark::State& state) {
  auto conn = Open(*Library().standard);
  std::size_t songs = 0;
  for (auto _ : state) {
    auto library = std::make_unique<client::Library>();
    const mpd::EntrySink file = [&library](mpd::Attributes& song) { library->Add(song); };
    for (std::size_t start = 0;; start += kWindow) {
      auto part = conn->Stream({"find",
                                {R"((base ""))", "window",
                                 std::to_string(start) + ":" + std::to_string(start + kWindow)}},
                               file, mpd::Connection::kListingDeadline);
      if (!part) Die(part.error().message);
      if (part->entries < kWindow) break;
    }
    library->Finish();
    songs = library->Songs();
    state.PauseTiming();
    library.reset();
    state.ResumeTiming();
  }
  if (songs != kSongs) Die("the library holds " + std::to_string(songs) + " songs");
  state.counters["songs"] = static_cast<double>(songs);
}

void BM_FileTheListing_Whole(benchmark::State& state) {
  FileTheListing(state, *Library().roomy, false);
}

void BM_FileTheListing_Windows(benchmark::State& state) {
  FileTheListing(state, *Library().standard, true);
}

void BM_ListAllSongs_DefaultSettings(benchmark::State& state) {
  auto conn = Open(*Library().standard);
  std::size_t songs = 0;
  for (auto _ : state) {
    auto reply = mpd::ListAllSongs(*conn);
    if (!reply) Die(reply.error().message);
    songs = reply->size();
    state.PauseTiming();
    reply = {};
    state.ResumeTiming();
  }
  if (songs != kSongs) Die("ListAllSongs returned " + std::to_string(songs) + " songs");
  state.counters["songs"] = static_cast<double>(songs);
}

// What the refused whole listing costs before the parts begin: the server fills its
// buffer, then hangs up.
void BM_ListAllInfoRefused_RawSocket(benchmark::State& state) {
  bench::RawClient client(Library().standard->Port());
  for (auto _ : state)
    if (client.Ask(R"(listallinfo "/")")) Die("the server sent the whole listing");
}

// The same parts ListAllSongs asks for, as raw bytes: the time the server itself takes
// to send the listing in parts.
void BM_FindWindows_RawSocket(benchmark::State& state) {
  bench::RawClient client(Library().standard->Port());
  for (auto _ : state) {
    for (std::size_t start = 0; start < kSongs; start += kWindow) {
      const std::string line = R"x(find "(base \"\")" window )x" + std::to_string(start) + ":" +
                               std::to_string(start + kWindow);
      if (!client.Ask(line)) Die("the server refused a part");
    }
  }
}

BENCHMARK(BM_ListAllInfo_RawSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ListAllInfo_Connection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ListAllInfoRefused_RawSocket)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_FindWindows_RawSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FileTheListing_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FileTheListing_Windows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FileTheListing_WindowsOneByOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_ListAllSongs_DefaultSettings)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
