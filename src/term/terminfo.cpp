/*
 * Reads the capabilities of the named terminal type through the tinfo shim and turns them into a
 * TermCaps. One list of names is built: the 22 string capabilities in StringCap order, then the
 * key capabilities. Results are read back by position, with StringCap values indexing the strings
 * and key results starting at kFirstKey. The colour count and the RGB and Tc flags are loaded
 * alongside. Finally, the cursor templates are tested against the ANSI forms so the screen can
 * skip expanding them.
 */
#include "term/terminfo.h"

#include <string>

#include "term/tinfo_shim.h"

namespace term {
namespace {

// The string capabilities read, in this order.
enum StringCap {
  kCup,
  kSmcup,
  kRmcup,
  kCivis,
  kCnorm,
  kClear,
  kSgr0,
  kBold,
  kDim,
  kSitm,
  kBlink,
  kRev,
  kSmul,
  kSmxx,
  kSmkx,
  kRmkx,
  kCr,
  kCud1,
  kCuf,
  kCub1,
  kSetaf,
  kSetab,
  // Equal to the number of string capabilities, and so the index in the loaded strings where the
  // first key capability's result sits.
  kFirstKey,
};

// Their terminfo names, in the same order.
constexpr const char* kStringCapNames[] = {
    "cup", "smcup", "rmcup", "civis", "cnorm", "clear", "sgr0", "bold", "dim",  "sitm",  "blink",
    "rev", "smul",  "smxx",  "smkx",  "rmkx",  "cr",    "cud1", "cuf",  "cub1", "setaf", "setab",
};
// Checks only that the counts agree. Keeping the names and the enum in the same order is up to
// whoever edits them.
static_assert(std::size(kStringCapNames) == kFirstKey);

// The result for entry i is strings[kFirstKey + i].
constexpr std::pair<const char*, Key> kKeyCaps[] = {
    {"kcuu1", Key::kUp},     {"kcud1", Key::kDown},   {"kcuf1", Key::kRight},
    {"kcub1", Key::kLeft},   {"khome", Key::kHome},   {"kend", Key::kEnd},
    {"kpp", Key::kPageUp},   {"knp", Key::kPageDown}, {"kich1", Key::kInsert},
    {"kdch1", Key::kDelete}, {"kcbt", Key::kBacktab}, {"kf1", Key::kF1},
    {"kf2", Key::kF2},       {"kf3", Key::kF3},       {"kf4", Key::kF4},
    {"kf5", Key::kF5},       {"kf6", Key::kF6},       {"kf7", Key::kF7},
    {"kf8", Key::kF8},       {"kf9", Key::kF9},       {"kf10", Key::kF10},
    {"kf11", Key::kF11},     {"kf12", Key::kF12},
};

}  // namespace

std::string TermCaps::ExpandCursorAddress(int x, int y) const {
  // cup takes the row as its first parameter, so y goes before x.
  return tinfo::Expand(cursorAddress, y, x);
}

std::string TermCaps::ExpandCursorForward(int n) const {
  return tinfo::Expand(cursorForward, n);
}

core::Result<TermCaps> LoadTermCaps(std::string_view term, std::string_view colorTerm) {
  if (term.empty()) return core::Fail("TERM is not set: cannot tell what the terminal can do");
  const std::string name(term);

  std::vector<const char*> strings(std::begin(kStringCapNames), std::end(kStringCapNames));
  for (const auto& [cap, key] : kKeyCaps) strings.push_back(cap);
  // numbers[0] is colors, flags[0] is RGB and flags[1] is Tc.
  const tinfo::Description found = tinfo::Load(name, strings, {"colors"}, {"RGB", "Tc"});
  if (found.status == tinfo::LoadStatus::kNoDatabase) {
    return core::Fail("the terminfo database could not be found");
  }
  if (found.status != tinfo::LoadStatus::kOk) {
    return core::Fail("unknown terminal type \"" + name +
                      "\" (TERM): it is not in the terminfo database");
  }
  const auto& s = found.strings;
  // Drawing needs absolute cursor moves, so a type without cup is refused.
  if (s[kCup].empty()) {
    return core::Fail("terminal type \"" + name + "\" cannot move the cursor");
  }

  TermCaps caps;
  caps.name = name;
  caps.cursorAddress = s[kCup];
  caps.enterCa = s[kSmcup];
  caps.exitCa = s[kRmcup];
  caps.hideCursor = s[kCivis];
  caps.showCursor = s[kCnorm];
  caps.clear = s[kClear];
  caps.reset = s[kSgr0];
  caps.bold = s[kBold];
  caps.dim = s[kDim];
  caps.italic = s[kSitm];
  caps.blink = s[kBlink];
  caps.reverse = s[kRev];
  caps.underline = s[kSmul];
  caps.strikeThrough = s[kSmxx];
  caps.keypadOn = s[kSmkx];
  caps.keypadOff = s[kRmkx];
  caps.carriageReturn = s[kCr].empty() ? "\r" : s[kCr];
  caps.cursorDown = s[kCud1];
  caps.cursorForward = s[kCuf];
  caps.cursorBack = s[kCub1];

  // An absent count is -1, which fails the test below.
  const int colors = found.numbers[0];
  if (colors > 0 && !s[kSetaf].empty() && !s[kSetab].empty()) {
    // Direct-colour descriptions read setaf values above 7 as RGB, not as palette indices.
    caps.colors = colors > 256 ? 8 : colors;
    for (int i = 0; i < caps.colors; ++i) {
      caps.foreground.push_back(tinfo::Expand(s[kSetaf], i));
      caps.background.push_back(tinfo::Expand(s[kSetab], i));
    }
    caps.truecolor = colorTerm == "truecolor" || colorTerm == "24bit" || found.flags[0] ||
                     found.flags[1] || colors > 256;
  }

  for (std::size_t i = 0; i < std::size(kKeyCaps); ++i) {
    const std::string& sequence = s[kFirstKey + i];
    // Only multi-byte sequences that start with ESC go to the decoder. Single-byte or non-escape
    // keys are left out.
    if (sequence.size() > 1 && sequence[0] == '\x1b') {
      caps.keys.emplace_back(sequence, KeyEvent{kKeyCaps[i].second, 0, ModMask::kNone});
    }
  }

  // An ANSI cup template adds one to each parameter. Row 4 and column 6 then expand to ESC [5;7H,
  // while any other template fails the comparison.
  caps.ansiCursor = caps.ExpandCursorAddress(6, 4) == "\x1b[5;7H";
  // The ANSI cuf template puts the count in as given: 3 expands to ESC [3C.
  caps.ansiForward = caps.ExpandCursorForward(3) == "\x1b[3C";
  return caps;
}

}  // namespace term
