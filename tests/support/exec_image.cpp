/*
 * Lays out a child's argv and envp for execve from owned strings: argv is the program path
 * followed by the arguments, and the environment is the parent's overlaid with the changes.
 * Variables come out sorted by name, since they pass through a std::map.
 */
#include "support/exec_image.h"

#include <string_view>

extern char** environ;

namespace testsupport {

ExecImage::ExecImage(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& envChanges) {
  args_.push_back(program.string());
  args_.insert(args_.end(), args.begin(), args.end());

  std::map<std::string, std::string> env;
  // Entries without '=' are skipped, and a later entry for the same name replaces an earlier one.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  // A change holding a value sets the variable; a change holding no value removes it, and removing
  // an absent name does nothing.
  for (const auto& [key, value] : envChanges) {
    if (value) {
      env[key] = *value;
    } else {
      env.erase(key);
    }
  }
  for (const auto& [key, value] : env) env_.push_back(key + "=" + value);

  // The strings are complete: their buffers no longer move.
  for (auto& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (auto& e : env_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

}  // namespace testsupport
