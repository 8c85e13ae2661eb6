#pragma once

// What a child process is started with: its program, arguments and environment (the
// parent's, with changes), laid out as execve wants them. Made before fork, so that only
// async-signal-safe calls happen between fork and exec. Not copyable: the pointer arrays
// point into its own strings.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ExecImage {
 public:
  // `envChanges`: variables to set, or to unset where the value is empty.
  ExecImage(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::map<std::string, std::optional<std::string>>& envChanges);
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  const char* Path() const { return args_.front().c_str(); }
  char* const* Argv() { return argv_.data(); }
  char* const* Envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace testsupport
