/*
 * Helpers shared by the benchmarks. They stop the program with a message, read a process's CPU
 * time and memory from /proc, and take a median. QueueServer writes a generated song database and
 * starts mpd on it, then fills the queue in one command list and connects a private client home to
 * it, in that order. ClientHome and LaunchClient prepare and start a client against a given TCP
 * port on the local host.
 */
#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mpd/connection.h"
#include "support/library_database.h"
#include "support/nalvo_session.h"
#include "support/silent_wav.h"

namespace bench {

void Die(const std::string& what) {
  // program_invocation_short_name is the GNU name of the running program without its directory.
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

double ProcessCpuSeconds(pid_t pid) {
  // The scheduler's own count of each thread's time on a CPU, in nanoseconds: far finer
  // than the clock ticks of /proc/<pid>/stat. Threads that have ended are not counted.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  double seconds = 0;
  // If the task directory cannot be opened, ec is set, the loop does not run and the check after
  // it stops the program. A thread that ends between listing and reading has an unreadable
  // schedstat and adds nothing.
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) seconds += static_cast<double>(ns) / 1e9;
  }
  if (ec) Die("cannot read " + tasks.string());
  return seconds;
}

double ProcessLifetimeCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The fields after the command's name, which ends with the last ")": state is field 3,
  // utime 14, stime 15.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // For "42 (a) b) S 1 …", the text after the last ")" starts at field 3. Eleven reads skip fields
  // 3 to 13, leaving utime and stime next.
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> utime >> stime;
  // Ticks become seconds: 250 ticks at 100 ticks per second give 2.5 s. An unreadable file yields
  // 0 from the check above.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ProcessStatusMib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = field + ":";
  for (std::string line; std::getline(status, line);) {
    // A line such as "VmRSS:   123456 kB" gives 123456/1024, about 120.6. stod skips the leading
    // blanks and stops before the unit. A missing field gives 0.
    if (line.starts_with(prefix)) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0;
}

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // For an even count this is the upper of the two middle values: {1,2,3,4} gives 3. The copy
  // passed in is sorted, not the caller's vector.
  return samples[samples.size() / 2];
}

QueueServer::QueueServer(QueueOptions options) {
  const auto music = dir_.Path() / "music";
  // Written song by song as they are made: a million of them are never all held at once.
  testsupport::DatabaseWriter database(dir_.Path() / "db");
  // The queue's songs: the first ones of the library.
  std::vector<std::string> queue;
  const auto add = [&](const testsupport::GeneratedSong& song) {
    database.Add(song);
    // Songs are added in generation order, so the playable silent songs come first in the queue,
    // and at most min(queued, length) of them are queued.
    if (queue.size() < std::min(options.queued, options.length)) queue.push_back(song.Uri());
  };
  // Each playable song gets a real silent WAV file under the music directory, numbered from 1, so
  // that the server can play it.
  for (int i = 1; i <= options.playable; ++i) {
    testsupport::GeneratedSong silence;
    silence.artist = "Test Tones";
    silence.album = kSilenceAlbum;
    silence.fileName = "silence " + std::to_string(i) + ".wav";
    silence.title = "Silence " + std::to_string(i);
    silence.track = static_cast<std::size_t>(i);
    silence.date = "2024";
    silence.genre = "Ambient";
    silence.format = "8000:16:1";
    silence.time = std::to_string(kSilenceSeconds) + ".000000";
    if (auto written = testsupport::WriteSilentWav(music / silence.Uri(), kSilenceSeconds);
        !written)
      Die(written.error().message);
    add(silence);
  }
  // The generated songs make up the rest, so length counts the playable ones too.
  testsupport::ForEachGeneratedSong(options.length - static_cast<std::size_t>(options.playable),
                                    options.shape, add);
  // The extra songs are in the database but never queued.
  for (const testsupport::GeneratedSong& song : options.extra) database.Add(song);
  if (auto written = database.Finish(); !written) Die(written.error().message);
  const auto start = std::chrono::steady_clock::now();
  auto started = testsupport::RealMpd::Start({.musicDirectory = music,
                                              .database = dir_.Path() / "db",
                                              .extraConfig = std::move(options.mpdConfig),
                                              .startTimeout = std::chrono::seconds(600)});
  if (!started) Die(started.error().message);
  // Only the server's start is timed: writing the database comes before it.
  mpdStartMs_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  mpd_ = std::move(*started);

  // One command list: one round trip for the whole queue.
  std::vector<mpd::Command> adds;
  adds.reserve(queue.size());
  for (const std::string& uri : queue) adds.push_back({"add", {uri}});
  auto conn = mpd::Connection::Open(
      mpd::ComposeAddress(mpd_->NetworkType(), mpd_->NetworkAddress(), mpd_->PortText()));
  if (!conn) Die(conn.error().message);
  // The connection goes to the address the server itself reports.
  if (auto added = (*conn)->RunList(adds); !added)
    Die("filling the queue: " + added.error().message);

  testsupport::ConnectHomeTo(home_, *mpd_);
}

void QueueServer::Send(const std::string& line) const {
  if (auto reply = mpd_->Command(line); !reply) Die(line + ": " + reply.error().message);
}

bool QueueServer::Playing() const {
  auto status = mpd_->Command("status");
  return status && status->find("state: play\n") != std::string::npos;
}

std::unique_ptr<testsupport::NalvoHome> ClientHome(const QueueServer& server, std::uint16_t port) {
  auto home = std::make_unique<testsupport::NalvoHome>();
  // The config names the given port, which need not be the server's own. The server's mpd.conf
  // text is copied into the home next to it.
  home->WriteConfig("toml",
                    "NETWORK_TYPE = \"tcp\"\nNETWORK_ADDRESS = \"127.0.0.1\"\nMPD_PORT = \"" +
                        std::to_string(port) + "\"\n");
  std::ifstream conf(server.Mpd().ConfigFile());
  std::stringstream text;
  text << conf.rdbuf();
  home->WriteMpdConf(text.str());
  return home;
}

std::unique_ptr<testsupport::PtyTerminal> LaunchClient(const std::filesystem::path& program,
                                                       std::uint16_t port,
                                                       const testsupport::NalvoHome& home,
                                                       int columns, int rows) {
  testsupport::PtyOptions options{.cols = columns, .rows = rows};
  // HOME points at the private home, and the two XDG directory variables get no value. MPD_HOST
  // and MPD_PORT name the same host and port as the config.
  options.env["HOME"] = home.Path().string();
  options.env["XDG_CACHE_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.env["MPD_HOST"] = "127.0.0.1";
  options.env["MPD_PORT"] = std::to_string(port);
  options.workingDirectory = home.Path();
  return std::make_unique<testsupport::PtyTerminal>(program, std::move(options));
}

}  // namespace bench
