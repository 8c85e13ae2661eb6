#pragma once

// The few libtinfo calls the screen needs, behind plain types. Kept apart from the rest of
// the module because <term.h> declares a global `struct term`, which collides with this
// module's namespace; the shim's source therefore never sees namespace term. All calls are
// serialised inside (libtinfo keeps process-wide state), so any thread may use them.

#include <string>
#include <vector>

namespace tinfo {

enum class LoadStatus { kOk, kUnknownType, kNoDatabase };

struct Description {
  LoadStatus status = LoadStatus::kUnknownType;
  std::vector<std::string> strings;  // empty when absent
  std::vector<int> numbers;          // -1 when absent
  std::vector<bool> flags;
};

// Reads the named capabilities of terminal type `name` from the terminfo database, leaving
// no description loaded afterwards.
Description Load(const std::string& name, const std::vector<const char*>& strings,
                 const std::vector<const char*>& numbers, const std::vector<const char*>& flags);

// Expands a parameterised capability with up to two integer parameters.
std::string Expand(const std::string& templ, int p1, int p2 = 0);

}  // namespace tinfo
