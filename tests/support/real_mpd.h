#pragma once

// Debian's own mpd binary, started for one test with a private configuration: its music
// directory, database, state, log and pid files all live in one temporary directory; it
// listens on a free loopback port (or a Unix socket there), plays into a null output and
// never scans the music directory by itself.
//
// Owns the temporary directory and the mpd child process. The destructor stops the child by
// its pid (SIGTERM, then SIGKILL if it lingers) and removes the directory. The child is also
// killed if the thread that started it dies, so a crashed test leaves no server behind;
// start it from the test's own thread. Command() and Log() may be called from any thread;
// Update() and Stop() only from the thread that owns the object.
//
// Command() is a minimal raw client of its own, so that the harness does not depend on the
// code it tests.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "support/temp_dir.h"

namespace testsupport {

class RealMpd {
 public:
  struct Options {
    // Listen on a Unix socket inside the temporary directory instead of a loopback port.
    bool unixSocket = false;
    // The music directory; empty: an empty "music" directory inside the temporary one.
    std::filesystem::path musicDirectory{};
    // A database file to start from (copied, so that several servers may share one);
    // empty: none, the library is empty until Update(). Songs of a generated database have
    // no files behind them, so an Update() would remove them all.
    std::filesystem::path database{};
    // Raw configuration lines appended as they are, e.g. `max_output_buffer_size "64"`.
    std::vector<std::string> extraConfig{};
    // Non-empty: the server lets in only clients that give this password (with every
    // permission), and Command() gives it. Without it a client may do nothing at all.
    std::string password{};
    // How long it may take to greet: loading a database of a million songs takes minutes on a
    // busy machine.
    std::chrono::seconds startTimeout{30};
  };

  static core::Result<std::unique_ptr<RealMpd>> Start(Options options);
  static core::Result<std::unique_ptr<RealMpd>> Start() { return Start(Options{}); }

  ~RealMpd();
  RealMpd(const RealMpd&) = delete;
  RealMpd& operator=(const RealMpd&) = delete;

  // How a client reaches the server, in the terms of nalvo's configuration: NETWORK_TYPE
  // ("tcp" or "unix"), NETWORK_ADDRESS ("127.0.0.1" or the socket path) and MPD_PORT (the
  // port as text; empty for a socket).
  std::string NetworkType() const { return socketPath_.empty() ? "tcp" : "unix"; }
  std::string NetworkAddress() const;
  std::string PortText() const;
  std::uint16_t Port() const { return port_; }

  const std::filesystem::path& MusicDirectory() const { return musicDirectory_; }
  const std::filesystem::path& DatabaseFile() const { return databaseFile_; }
  const std::filesystem::path& ConfigFile() const { return configFile_; }
  pid_t Pid() const { return pid_; }

  // Sends one command line (already quoted, without its line feed) on a fresh connection,
  // after the password if the server has one, and returns the reply's lines without the
  // final "OK". An "ACK" line is an error.
  core::Result<std::string> Command(std::string_view line) const;

  // Rescans the music directory and waits until the database is ready again.
  core::Result<void> Update(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // What the server logged so far (e.g. "Output buffer is full" when it dropped a client).
  std::string Log() const;

  // Stops the server now; the destructor does the same if it was not called. It saves its
  // state (the queue, the song and whether it played) as a server does when it stops.
  void Stop();
  // Starts the stopped server again, as its administrator restarts it: the same
  // configuration, address and database, and the state it saved when it stopped. Returns once
  // it greets.
  core::Result<void> Resume();

 private:
  RealMpd() = default;
  // Writes the configuration for `port`, starts the child and waits for its greeting.
  // Sets `clash` when the server could not bind the port (another process took it).
  core::Result<void> Launch(const Options& options, std::uint16_t port, bool& clash);

  TempDir dir_;
  std::filesystem::path musicDirectory_;
  std::filesystem::path databaseFile_;
  std::filesystem::path configFile_;
  std::filesystem::path logFile_;
  std::filesystem::path socketPath_;
  std::uint16_t port_ = 0;
  std::string password_;
  Options options_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
