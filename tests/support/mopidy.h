#pragma once

// Debian's Mopidy, a second MPD server, started with a private configuration over the
// fixture library: its music, data, cache and configuration all live in one temporary
// directory. Its MPD frontend keeps its defaults (so the whole library listing is switched
// off, as most users run it) and listens on a free loopback port; the library comes from
// mopidy-local, scanned once before the server starts; sound goes to a fakesink, in real time. The
// file browser and the web frontend are off: they would show the home directory and take a fixed
// port.
//
// Owns the temporary directory and the child process, which the destructor stops by its pid
// (SIGTERM, then SIGKILL); the child is also killed if the thread that started it dies, so
// start it from the thread that owns it. Mopidy takes seconds to start: tests share one.
// Command() may be called from any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "support/temp_dir.h"

namespace testsupport {

class Mopidy {
 public:
  struct Options {
    // Writes more songs into the music directory (given) before it is scanned.
    std::function<core::Result<void>(const std::filesystem::path&)> addSongs{};
  };

  // Fails, saying why, when Mopidy is not installed: tests must not pass without it.
  static core::Result<std::unique_ptr<Mopidy>> Start(Options options);
  static core::Result<std::unique_ptr<Mopidy>> Start() { return Start(Options{}); }

  ~Mopidy();
  Mopidy(const Mopidy&) = delete;
  Mopidy& operator=(const Mopidy&) = delete;

  // How nalvo's configuration reaches it (as RealMpd's).
  std::string NetworkAddress() const { return "127.0.0.1"; }
  std::string PortText() const { return std::to_string(port_); }
  std::uint16_t Port() const { return port_; }

  const std::filesystem::path& MusicDirectory() const { return musicDirectory_; }

  // Sends one command line (already quoted) on a fresh connection and returns the reply's
  // lines without the final "OK". An "ACK" line is an error.
  core::Result<std::string> Command(std::string_view line) const;

  // What the server printed so far.
  std::string Log() const;

 private:
  Mopidy() = default;
  // Writes the configuration for `port`, starts the server and waits for its greeting; sets
  // `clash` when the port was taken meanwhile.
  core::Result<void> Launch(std::uint16_t port, bool& clash);
  // Runs `mopidy` with the private configuration and `args`, output to the log; returns its
  // pid (-1 when it could not start).
  pid_t Spawn(const std::vector<std::string>& args);
  void Stop();

  TempDir dir_;
  std::filesystem::path musicDirectory_;
  std::filesystem::path configFile_;
  std::filesystem::path logFile_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
