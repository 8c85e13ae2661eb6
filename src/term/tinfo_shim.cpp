#include "term/tinfo_shim.h"

#include <memory>
#include <mutex>

// Last, and only here: <term.h> defines lower-case macros (lines, columns, ...).
#include <curses.h>
#include <term.h>

namespace tinfo {
namespace {

std::mutex tinfoMutex;

struct TerminalDeleter {
  void operator()(TERMINAL* terminal) const { del_curterm(terminal); }
};
using TerminalPtr = std::unique_ptr<TERMINAL, TerminalDeleter>;

}  // namespace

Description Load(const std::string& name, const std::vector<const char*>& strings,
                 const std::vector<const char*>& numbers, const std::vector<const char*>& flags) {
  std::lock_guard lock(tinfoMutex);
  Description description;
  TERMINAL* previous = set_curterm(nullptr);
  int status = 0;
  // The descriptor is only used for the window size, which the screen asks for itself;
  // standard error is always open and never read.
  if (setupterm(name.c_str(), 2, &status) != OK) {
    set_curterm(previous);
    description.status = status == -1 ? LoadStatus::kNoDatabase : LoadStatus::kUnknownType;
    return description;
  }
  description.status = LoadStatus::kOk;
  for (const char* cap : strings) {
    const char* value = tigetstr(cap);
    const bool present = value != nullptr && value != reinterpret_cast<const char*>(-1);
    description.strings.emplace_back(present ? value : "");
  }
  for (const char* cap : numbers) {
    const int value = tigetnum(cap);
    description.numbers.push_back(value < 0 ? -1 : value);
  }
  for (const char* cap : flags) description.flags.push_back(tigetflag(cap) > 0);
  // Give the process its previous description back and free ours.
  TerminalPtr loaded(set_curterm(previous));
  return description;
}

std::string Expand(const std::string& templ, int p1, int p2) {
  if (templ.empty()) return {};
  std::lock_guard lock(tinfoMutex);
  const char* out = tiparm(templ.c_str(), p1, p2);
  return out == nullptr ? std::string() : std::string(out);
}

}  // namespace tinfo
