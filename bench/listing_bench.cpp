// Reading a 100,000-song library from a real mpd (the generated database, no audio files):
//
// - the whole listing ("listallinfo /") from a server whose output buffer is big enough,
//   once as raw bytes over a plain socket and once through mpd::Connection into attribute
//   maps: the difference is what parsing costs;
// - the listing from a server with default settings, which refuses the whole listing:
//   ListAllSongs end to end, next to what the refusal alone costs and to the raw transfer of
//   the same parts.
//
// Times are wall-clock: most of the work happens in the server process.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/unique_fd.h"
#include "mpd/connection.h"
#include "mpd/listing.h"
#include "support/library_database.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kSongs = 100'000;
constexpr std::size_t kWindow = 16384;  // what ListAllSongs asks for first

using testsupport::RealMpd;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "listing_bench: %s\n", what.c_str());
  std::exit(1);
}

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
  return std::move(*conn);
}

// The least a client can do: send the command line and read bytes until the reply ends.
class RawClient {
 public:
  explicit RawClient(const RealMpd& server) : port_(server.Port()) { Connect(); }

  // Sends `line` and reads until "OK" ends the reply, keeping nothing but the last bytes.
  // Returns the bytes received, or 0 when the server hung up instead (the connection is then
  // opened again).
  std::size_t Transfer(std::string_view line) {
    const std::string command = std::string(line) + "\n";
    if (::send(fd_.Get(), command.data(), command.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(command.size()))
      Die("send failed");
    std::size_t total = 0;
    std::string tail;
    for (;;) {
      const ssize_t n = ::recv(fd_.Get(), chunk_.get(), kChunk, 0);
      if (n == 0) {
        Connect();
        return 0;
      }
      if (n < 0) Die("recv failed");
      const std::string_view data(chunk_.get(), static_cast<std::size_t>(n));
      if (total == 0 && data.starts_with("ACK ")) Die("server refused: " + std::string(data));
      total += data.size();
      tail += data.substr(data.size() > 4 ? data.size() - 4 : 0);
      if (tail.size() > 4) tail.erase(0, tail.size() - 4);
      if (tail == "\nOK\n" || (total == 3 && tail == "OK\n")) return total;
    }
  }

 private:
  static constexpr std::size_t kChunk = 1 << 18;

  void Connect() {
    fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    if (::connect(fd_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      Die("connect failed");
    char greeting[64];
    if (::recv(fd_.Get(), greeting, sizeof greeting, 0) <= 0) Die("no greeting");
  }

  std::uint16_t port_;
  core::UniqueFd fd_;
  std::unique_ptr<char[]> chunk_ = std::make_unique<char[]>(kChunk);
};

void BM_ListAllInfo_RawSocket(benchmark::State& state) {
  RawClient client(*Library().roomy);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = client.Transfer(R"(listallinfo "/")");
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
  RawClient client(*Library().standard);
  for (auto _ : state)
    if (client.Transfer(R"(listallinfo "/")") != 0) Die("the server sent the whole listing");
}

// The same parts ListAllSongs asks for, as raw bytes: the time the server itself takes
// to send the listing in parts.
void BM_FindWindows_RawSocket(benchmark::State& state) {
  RawClient client(*Library().standard);
  for (auto _ : state) {
    for (std::size_t start = 0; start < kSongs; start += kWindow) {
      const std::string line = R"x(find "(base \"\")" window )x" + std::to_string(start) + ":" +
                               std::to_string(start + kWindow);
      if (client.Transfer(line) == 0) Die("the server refused a part");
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
BENCHMARK(BM_ListAllSongs_DefaultSettings)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
