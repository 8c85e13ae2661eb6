#pragma once

// Runs the real nalvo binary (or any program) as a child process with a private home
// directory, and captures what it printed and how it ended. For start-up tests, where the
// program speaks on the console before any screen exists.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// A home directory of its own for one run: HOME/.config/nalvo/config.<ext> and
// HOME/.config/mpd/mpd.conf are written on request.
class NalvoHome {
 public:
  NalvoHome();

  const std::filesystem::path& Path() const { return dir_.Path(); }
  // Writes HOME/.config/nalvo/config.<extension>.
  void WriteConfig(std::string_view extension, std::string_view content) const;
  // Writes HOME/.config/mpd/mpd.conf.
  void WriteMpdConf(std::string_view content) const;
  // Removes HOME/.config/mpd/mpd.conf.
  void RemoveMpdConf() const;

 private:
  TempDir dir_;
};

struct ProcessResult {
  int exitCode = -1;      // valid when the process exited
  int signal = 0;         // the signal that ended it, or 0
  bool timedOut = false;  // killed after the deadline
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error

  bool Exited() const { return signal == 0 && !timedOut; }
};

struct RunOptions {
  std::vector<std::string> args;
  // Environment of the child: the parent's, with these set (an empty optional unsets).
  std::map<std::string, std::optional<std::string>> env;
  std::optional<std::filesystem::path> workingDirectory;
  std::chrono::milliseconds timeout{20'000};
};

// Runs `program` to its end (or kills it after the timeout), standard input /dev/null, in a
// session of its own without a controlling terminal.
ProcessResult RunProgram(const std::filesystem::path& program, const RunOptions& options);

// Runs nalvo with HOME set to `home` and XDG_CACHE_HOME, MPD_HOST and MPD_PORT unset unless
// `options.env` says otherwise.
ProcessResult RunNalvo(const NalvoHome& home, RunOptions options = {});

}  // namespace testsupport
