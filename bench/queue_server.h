#pragma once

// The server of the whole-program benchmarks: a real mpd whose queue holds a generated
// library's songs, the first few of them real silent WAV files that it can play (the
// generated songs have no files behind them), and a home whose configuration points nalvo at
// it. Started once and kept for the whole run; one benchmark thread uses it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "support/nalvo_process.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace bench {

struct QueueOptions {
  std::size_t length = 2'000;
  // How many of the first songs are playable: "Silence 1", "Silence 2", ... by "Test Tones",
  // album kSilenceAlbum, each kSilenceSeconds long.
  int playable = 1;
  // Raw mpd configuration lines, as RealMpd::Options::extraConfig.
  std::vector<std::string> mpdConfig{};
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
  const testsupport::NalvoHome& Home() const { return home_; }

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::RealMpd> mpd_;
  testsupport::NalvoHome home_;
};

// Prints "bench: `what`" and ends the program.
[[noreturn]] void Die(const std::string& what);

}  // namespace bench
