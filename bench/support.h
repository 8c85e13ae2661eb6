#pragma once

// What the whole-program benchmarks share: the server they measure nalvo against, and small
// helpers for their figures.
//
// The server: a real mpd over a generated library whose queue
// holds its first songs, the first few of them real silent WAV files that it can play (the
// generated songs have no files behind them), and a home whose configuration points nalvo at
// it. Started once and kept for the whole run; one benchmark thread uses it.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/library_database.h"
#include "support/nalvo_process.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace bench {

struct QueueOptions {
  // Songs in the library: the playable ones, then generated ones.
  std::size_t length = 2'000;
  // How many of them, from the first, go into the queue.
  std::size_t queued = SIZE_MAX;
  // How many of the first songs are playable: "Silence 1", "Silence 2", ... by "Test Tones",
  // album kSilenceAlbum, each kSilenceSeconds long.
  int playable = 1;
  // More songs after those, grouped by artist and album as GenerateSongs groups them; in the
  // library, not in the queue.
  std::vector<testsupport::GeneratedSong> extra{};
  // Raw mpd configuration lines, as RealMpd::Options::extraConfig.
  std::vector<std::string> mpdConfig{};
  // The generated songs' shape (see library_database.h).
  testsupport::LibraryShape shape = testsupport::LibraryShape::kEven;
};

inline constexpr const char* kSilenceAlbum = "Silent Minutes";
// Long enough to outlast any measurement.
inline constexpr int kSilenceSeconds = 300;

class QueueServer {
 public:
  // Exits the program with a message when the server cannot be set up.
  explicit QueueServer(QueueOptions options);

  // Sends one command line; exits the program when the server refuses it.
  void Send(const std::string& line) const;
  bool Playing() const;

  const testsupport::RealMpd& Mpd() const { return *mpd_; }
  // For stopping and starting the server again.
  testsupport::RealMpd& Mpd() { return *mpd_; }
  const testsupport::NalvoHome& Home() const { return home_; }
  // How long mpd took from its start until it greeted: loading the database, mostly.
  double MpdStartMs() const { return mpdStartMs_; }

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::RealMpd> mpd_;
  testsupport::NalvoHome home_;
  double mpdStartMs_ = 0;
};

// Prints "<program>: `what`" and ends the program with status 1.
[[noreturn]] void Die(const std::string& what);

// CPU time a process has used so far, all its running threads, in seconds (the scheduler's
// nanosecond count).
double ProcessCpuSeconds(pid_t pid);

// CPU time a process has used since it started, user and system, threads that have ended
// included, in seconds (the kernel's clock ticks of /proc/<pid>/stat: 10 ms steps).
double ProcessLifetimeCpuSeconds(pid_t pid);

// A "kB" line of /proc/<pid>/status ("VmRSS", "VmHWM"), in MiB; 0 when it cannot be read.
double ProcessStatusMib(pid_t pid, const std::string& field);

// The middle value of `samples` (the upper one of an even count).
double Median(std::vector<double> samples);

// A home whose configuration reaches mpd on loopback port `port` (the server's own, or a
// proxy's), with the server's configuration file as its mpd.conf.
std::unique_ptr<testsupport::NalvoHome> ClientHome(const QueueServer& server, std::uint16_t port);

// A client (nalvo, or a peer) in a `columns`x`rows` pseudo-terminal, reaching mpd on loopback
// port `port`: nalvo through `home`'s configuration, the peers through MPD_HOST and MPD_PORT;
// no XDG_* folders, so every client keeps its files under the home.
std::unique_ptr<testsupport::PtyTerminal> LaunchClient(const std::filesystem::path& program,
                                                       std::uint16_t port,
                                                       const testsupport::NalvoHome& home,
                                                       int columns, int rows);

}  // namespace bench
