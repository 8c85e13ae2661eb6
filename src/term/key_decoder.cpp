#include "term/key_decoder.h"

#include <array>
#include <charconv>

#include <utf8proc.h>

namespace term {
namespace {

constexpr char kEsc = '\x1b';
// Longest CSI we wait for; anything longer is noise and is dropped.
constexpr std::size_t kMaxSequence = 64;
// Longest string (APC, OSC, DCS) kept whole: the answers read are a few dozen bytes. A longer
// one is dropped, the rest of it too, up to its end.
constexpr std::size_t kMaxString = 4096;

KeyEvent Rune(char32_t c, ModMask mods = ModMask::kNone) {
  return {Key::kRune, c, mods};
}
KeyEvent Named(Key key, ModMask mods = ModMask::kNone) {
  return {key, 0, mods};
}

// A C0 control code or DEL as its key. Enter, Tab, Escape and the two Backspaces are keys of
// their own; the rest are Ctrl with a letter or punctuation.
KeyEvent ControlKey(unsigned char c) {
  switch (c) {
    case 8:
      return {Key::kBackspace, 8, ModMask::kNone};
    case 9:
      return {Key::kTab, 9, ModMask::kNone};
    case 13:
      return {Key::kEnter, 13, ModMask::kNone};
    case 27:
      return {Key::kEscape, 27, ModMask::kNone};
    case 127:
      return {Key::kBackspace2, 127, ModMask::kNone};
    default:
      return {static_cast<Key>(c), c, ModMask::kCtrl};
  }
}

// xterm encodes modifiers as 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
ModMask ModifiersFromParameter(int m) {
  if (m < 2) return ModMask::kNone;
  return static_cast<ModMask>((m - 1) & 0x0F);
}

// The key named by the final byte of "CSI 1;m X" or "SS3 X".
std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'E':
      return Key::kCenter;
    case 'F':
      return Key::kEnd;
    case 'H':
      return Key::kHome;
    case 'P':
      return Key::kF1;
    case 'Q':
      return Key::kF2;
    case 'R':
      return Key::kF3;
    case 'S':
      return Key::kF4;
    default:
      return std::nullopt;
  }
}

// The key of "CSI n ~".
std::optional<Key> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Key::kHome;
    case 2:
      return Key::kInsert;
    case 3:
      return Key::kDelete;
    case 4:
    case 8:
      return Key::kEnd;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    case 11:
      return Key::kF1;
    case 12:
      return Key::kF2;
    case 13:
      return Key::kF3;
    case 14:
      return Key::kF4;
    case 15:
      return Key::kF5;
    case 17:
      return Key::kF6;
    case 18:
      return Key::kF7;
    case 19:
      return Key::kF8;
    case 20:
      return Key::kF9;
    case 21:
      return Key::kF10;
    case 23:
      return Key::kF11;
    case 24:
      return Key::kF12;
    default:
      return std::nullopt;
  }
}

// A key given by its character code with modifiers, as terminals that report every key
// with modifiers do ("CSI 27;m;code~", "CSI code;m u").
std::optional<KeyEvent> CodeKey(int code, ModMask mods) {
  if (code < 0 || code > 0x10FFFF) return std::nullopt;
  if (code < 32 || code == 127) {
    KeyEvent event = ControlKey(static_cast<unsigned char>(code));
    event.mods |= mods;
    return event;
  }
  if (code >= 0x80 && code < 0xA0) return std::nullopt;
  if (Has(mods, ModMask::kCtrl) && code < 128 && ((code | 0x20) >= 'a' && (code | 0x20) <= 'z')) {
    KeyEvent event = ControlKey(static_cast<unsigned char>(code & 0x1F));
    event.mods |= mods;
    return event;
  }
  // Shift is already in the character itself.
  mods = mods & static_cast<ModMask>(~static_cast<std::uint8_t>(ModMask::kShift));
  return Rune(static_cast<char32_t>(code), mods);
}

// Parameters of a CSI, split at ';'; an empty field is -1. Sub-parameters after ':' are
// ignored. Nothing when a field is not a number.
std::optional<std::vector<int>> SplitParameters(std::string_view text) {
  std::vector<int> values;
  if (text.empty()) return values;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string_view field = text.substr(start, end - start);
    field = field.substr(0, field.find(':'));
    int value = -1;
    if (!field.empty()) {
      const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
    }
    values.push_back(value);
    if (end == text.size()) break;
    start = end + 1;
  }
  return values;
}

int Parameter(const std::vector<int>& values, std::size_t i, int fallback) {
  return i < values.size() && values[i] >= 0 ? values[i] : fallback;
}

// A mouse report's button code `b` at cell (x, y), counted from 1: the button in its low
// two bits and bits 6 and 7, Shift 4, Alt 8, Ctrl 16 and motion 32. Nothing for anything
// else (the extra buttons 8 to 11 included).
std::optional<MouseEvent> MouseReport(int b, int x, int y, bool released) {
  if (b < 0 || b >= 128 || x < 1 || y < 1) return std::nullopt;
  MouseEvent event{.x = x - 1, .y = y - 1, .released = released, .motion = (b & 32) != 0};
  if ((b & 4) != 0) event.mods |= ModMask::kShift;
  if ((b & 8) != 0) event.mods |= ModMask::kAlt;
  if ((b & 16) != 0) event.mods |= ModMask::kCtrl;
  static constexpr MouseButton kButtons[] = {MouseButton::kLeft, MouseButton::kMiddle,
                                             MouseButton::kRight, MouseButton::kNone};
  static constexpr MouseButton kWheel[] = {MouseButton::kWheelUp, MouseButton::kWheelDown,
                                           MouseButton::kWheelLeft, MouseButton::kWheelRight};
  event.button = (b & 64) != 0 ? kWheel[b & 3] : kButtons[b & 3];
  return event;
}

// An SGR mouse report, "CSI < b;x;y M" (press, or motion) or "m" (release), without its
// introducer and final byte.
std::optional<MouseEvent> SgrMouse(std::string_view parameters, bool released) {
  const auto values = SplitParameters(parameters);
  if (!values || values->size() != 3) return std::nullopt;
  return MouseReport((*values)[0], (*values)[1], (*values)[2], released);
}

// A legacy report (X10 "CSI M b x y" or urxvt "CSI b;x;y M"), whose code carries 32 more.
// Button 3 is a release that does not say of which button: kNone here, named by the caller.
// The wheel's and motion's 3 mean what they mean in SGR reports.
std::optional<MouseEvent> LegacyMouse(int code, int x, int y) {
  const int b = code - 32;
  const bool released = b >= 0 && (b & (3 | 32 | 64)) == 3;
  return MouseReport(b, x, y, released);
}

// Whether `in` starts with what no key sends, only a terminal answering or reporting: a
// CSI with a private marker ('<' mouse reports, '=', '>', '?' replies), a legacy mouse
// report "CSI M", or a string (OSC "ESC ]", DCS "ESC P", APC "ESC _") past its introducer.
// Such a sequence waits for its end however long that takes.
bool OnlyFromTheTerminal(std::string_view in) {
  if (in.size() >= 2 && in[0] == kEsc && in[1] == kEsc) in.remove_prefix(1);
  if (in.size() < 3 || in[0] != kEsc) return false;
  if (in[1] == '[') return (in[2] >= '<' && in[2] <= '?') || in[2] == 'M';
  return in[1] == ']' || in[1] == 'P' || in[1] == '_';
}

// Whether `in` begins a CSI with parameters or a string: what a late piece that follows an
// ESC settled as a key may be the rest of.
bool StartsSequence(std::string_view in) {
  if (OnlyFromTheTerminal(in)) return true;
  return in.size() >= 3 && in[0] == kEsc && in[1] == '[' && in[2] >= 0x30 && in[2] <= 0x3F;
}

// A string, "ESC ] ...", "ESC P ..." or "ESC _ ..." up to ST ("ESC \") or BEL: its length
// and, for the graphics protocol's answer (an APC starting with 'G'), its reply; any other
// string is dropped whole. Nothing while it has not ended within kMaxString.
std::optional<std::pair<std::size_t, std::optional<Event>>> ParseString(std::string_view in) {
  for (std::size_t i = 2; i < std::min(in.size(), kMaxString); ++i) {
    if (in[i] != '\a' && in[i] != kEsc) continue;
    if (in[i] == kEsc && i + 1 == in.size()) return std::nullopt;
    // An ESC that does not end the string breaks it off and is read again.
    if (in[i] == kEsc && in[i + 1] != '\\') return std::pair{i, std::optional<Event>()};
    const std::size_t end = i + (in[i] == kEsc ? 2 : 1);
    if (in[1] != '_' || in[2] != 'G') return std::pair{end, std::optional<Event>()};
    return std::pair{end, std::optional<Event>(ReplyEvent{ReplyEvent::Kind::kGraphics,
                                                          std::string(in.substr(3, i - 3))})};
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::AddSequence(std::string bytes, KeyEvent event) {
  if (bytes.empty()) return;
  extras_.emplace_back(std::move(bytes), event);
}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now, std::vector<Event>& out) {
  if (bytes.empty()) return;
  const std::string settled = std::exchange(settled_, {});
  if (pending_.empty()) {
    pendingSince_ = now;
    // A read of several bytes that makes a sequence with the ESC the time-out settled as a
    // key just before is the rest of that sequence come late (a reply over a slow line):
    // no one types "[?6" or "]11" in one read.
    if (bytes.size() >= 2 && skip_ == Skip::kNone && !settled.empty() &&
        StartsSequence(settled + std::string(bytes.substr(0, 2)))) {
      pending_ = settled;
    }
  }
  const std::size_t before = pending_.size();
  pending_.append(bytes);
  Drain(now, out);
  // What is left started in these bytes unless the old remainder is still waiting whole.
  if (!pending_.empty() && pending_.size() != before + bytes.size()) pendingSince_ = now;
}

void KeyDecoder::Expire(Clock::time_point now, std::vector<Event>& out) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  std::optional<KeyEvent> key;
  if (pending_ == "\x1b") {
    key = ControlKey(27);
  } else if (pending_.size() == 2 && pending_[0] == kEsc &&
             std::string_view("[O_]P\x1b").contains(pending_[1])) {
    // Nothing followed the introducer: the user typed Alt with '[', 'O', '_', ']' or 'P',
    // or Alt+Escape.
    key = pending_[1] == kEsc ? KeyEvent{Key::kEscape, 27, ModMask::kAlt}
                              : Rune(static_cast<char32_t>(pending_[1]), ModMask::kAlt);
  } else if (pending_.starts_with("\x1b[") || pending_.starts_with("\x1b\x1b[")) {
    // A key's sequence cut off: whatever of it still comes is dropped too.
    skip_ = Skip::kSequence;
  }
  // Any other remainder is a sequence that never finished: dropped whole.
  if (key) {
    settled_ = pending_;
    out.emplace_back(std::in_place_type<KeyEvent>, *key);
  }
  pending_.clear();
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
  if (pending_.empty() || skip_ == Skip::kString || OnlyFromTheTerminal(pending_)) {
    return std::nullopt;
  }
  return pendingSince_ + kEscapeDelay;
}

std::size_t KeyDecoder::Skipped(std::string_view in) {
  if (skip_ == Skip::kSequence) {
    // Parameter and intermediate bytes, then the final byte that ends the dropped sequence;
    // anything else is read again as a key of its own.
    std::size_t i = 0;
    while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x3F) ++i;
    if (i == in.size()) return i;
    skip_ = Skip::kNone;
    return in[i] >= 0x40 && in[i] <= 0x7E ? i + 1 : i;
  }
  // A string up to BEL or ST; any other ESC breaks it off and is read again.
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\a') {
      skip_ = Skip::kNone;
      return i + 1;
    }
    if (in[i] != kEsc) continue;
    if (i + 1 == in.size()) return i;
    skip_ = Skip::kNone;
    return in[i + 1] == '\\' ? i + 2 : i;
  }
  return in.size();
}

void KeyDecoder::Drain(Clock::time_point now, std::vector<Event>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (skip_ != Skip::kNone) {
      const std::size_t skipped = Skipped(std::string_view(pending_).substr(pos));
      pos += skipped;
      if (skip_ != Skip::kNone && pos < pending_.size()) break;  // an ESC that may be ST
      continue;
    }
    const Parsed parsed = ParseOne(std::string_view(pending_).substr(pos));
    if (parsed.status == Status::kIncomplete) break;
    if (parsed.status == Status::kEvent) {
      out.push_back(parsed.event);
      if (auto* mouse = std::get_if<MouseEvent>(&out.back())) {
        mouse->when = now;
        if (parsed.legacyMouse) NameLegacyRelease(*mouse);
      }
    }
    if (parsed.status == Status::kDropLong) skip_ = Skip::kSequence;
    if (parsed.status == Status::kDropString) skip_ = Skip::kString;
    pos += parsed.length;
  }
  pending_.erase(0, pos);
}

void KeyDecoder::NameLegacyRelease(MouseEvent& mouse) {
  if (mouse.motion) return;
  if (mouse.released && mouse.button == MouseButton::kNone) {
    mouse.button = lastPressed_;
  } else if (!mouse.released &&
             (mouse.button == MouseButton::kLeft || mouse.button == MouseButton::kMiddle ||
              mouse.button == MouseButton::kRight)) {
    lastPressed_ = mouse.button;
  }
}

KeyDecoder::Parsed KeyDecoder::ParseOne(std::string_view in) const {
  const auto c = static_cast<unsigned char>(in[0]);
  if (c == 0x1b) return ParseEscape(in);
  if (c < 0x20 || c == 0x7f) return {Status::kEvent, 1, ControlKey(c)};
  if (c < 0x80) return {Status::kEvent, 1, Rune(c)};

  std::size_t length = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
  } else {
    return {Status::kDrop, 1};
  }
  for (std::size_t i = 1; i < std::min(length, in.size()); ++i) {
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return {Status::kDrop, 1};
  }
  if (in.size() < length) return {Status::kIncomplete};
  utf8proc_int32_t cp = -1;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(in.data()),
                                  static_cast<utf8proc_ssize_t>(length), &cp);
  // Overlong forms and surrogates are invalid; C1 controls are never typed characters.
  if (n != static_cast<utf8proc_ssize_t>(length) || cp < 0xA0) return {Status::kDrop, 1};
  return {Status::kEvent, length, Rune(static_cast<char32_t>(cp))};
}

std::optional<KeyDecoder::Parsed> KeyDecoder::MatchExtra(std::string_view in) const {
  bool prefix = false;
  for (const auto& [bytes, event] : extras_) {
    if (in.starts_with(bytes)) return Parsed{Status::kEvent, bytes.size(), event};
    if (std::string_view(bytes).starts_with(in)) prefix = true;
  }
  if (prefix) return Parsed{Status::kIncomplete};
  return std::nullopt;
}

KeyDecoder::Parsed KeyDecoder::ParseEscape(std::string_view in) const {
  if (in.size() == 1) return {Status::kIncomplete};
  if (!extras_.empty()) {
    if (auto extra = MatchExtra(in)) return *extra;
  }
  const char next = in[1];
  if (next == '[') return ParseCsi(in);
  if (next == '_' || next == ']' || next == 'P') {
    const auto string = ParseString(in);
    if (!string) {
      if (in.size() < kMaxString) return {Status::kIncomplete};
      // Too long to be an answer: dropped as it comes. An ESC at the cut may begin the ST
      // that ends it, so it is read again.
      return {Status::kDropString, in[kMaxString - 1] == kEsc ? kMaxString - 1 : kMaxString};
    }
    if (!string->second) return {Status::kDrop, string->first};
    return {Status::kEvent, string->first, *string->second};
  }
  if (next == 'O') return ParseSs3(in);

  Parsed inner;
  if (next == kEsc) {
    if (in.size() == 2) return {Status::kIncomplete};
    // ESC before a whole sequence is Alt with that key; before anything else it is
    // Alt+Escape, and what follows is a key of its own.
    if (in[2] != '[' && in[2] != 'O') {
      return {Status::kEvent, 2, KeyEvent{Key::kEscape, 27, ModMask::kAlt}};
    }
    inner = ParseEscape(in.substr(1));
  } else {
    inner = ParseOne(in.substr(1));
  }
  if (inner.status == Status::kIncomplete) return inner;
  inner.length += 1;
  if (auto* key = std::get_if<KeyEvent>(&inner.event)) key->mods |= ModMask::kAlt;
  if (auto* mouse = std::get_if<MouseEvent>(&inner.event)) mouse->mods |= ModMask::kAlt;
  return inner;
}

KeyDecoder::Parsed KeyDecoder::ParseCsi(std::string_view in) const {
  if (in.size() == 2) return {Status::kIncomplete};
  // The Linux console's F1..F5: "ESC [ [ A".."E".
  if (in[2] == '[') {
    if (in.size() == 3) return {Status::kIncomplete};
    if (in[3] >= 'A' && in[3] <= 'E') {
      return {Status::kEvent, 4, Named(static_cast<Key>(static_cast<int>(Key::kF1) + in[3] - 'A'))};
    }
    return {Status::kDrop, 4};
  }
  // A legacy mouse report: three bytes after the 'M', each its value plus 32.
  if (in[2] == 'M') {
    if (in.size() < 6) return {Status::kIncomplete};
    const auto byte = [&](std::size_t at) {
      return static_cast<int>(static_cast<unsigned char>(in[at]));
    };
    if (auto mouse = LegacyMouse(byte(3), byte(4) - 32, byte(5) - 32)) {
      return {Status::kEvent, 6, *mouse, true};
    }
    return {Status::kDrop, 6};
  }
  std::size_t i = 2;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  const std::size_t parametersEnd = i;
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i == in.size()) {
    return i >= kMaxSequence ? Parsed{Status::kDropLong, i} : Parsed{Status::kIncomplete};
  }
  const char final = in[i];
  // A byte that cannot end a CSI breaks it off; that byte is read again as a key.
  if (final < 0x40 || final > 0x7E) return {Status::kDrop, i};
  if (i >= kMaxSequence) return {Status::kDrop, i + 1};
  const Parsed drop{Status::kDrop, i + 1};

  const std::string_view parameters = in.substr(2, parametersEnd - 2);
  if (parametersEnd != i) return drop;  // intermediate bytes: nothing we know
  if (parameters.starts_with('<') && (final == 'M' || final == 'm')) {
    if (auto mouse = SgrMouse(parameters.substr(1), final == 'm')) {
      return {Status::kEvent, i + 1, *mouse};
    }
    return drop;
  }
  // The device attributes the screen asked for at start-up.
  if (parameters.starts_with('?') && final == 'c') {
    if (!SplitParameters(parameters.substr(1))) return drop;
    return {Status::kEvent, i + 1,
            ReplyEvent{ReplyEvent::Kind::kAttributes, std::string(parameters.substr(1))}};
  }
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) return drop;
  const auto values = SplitParameters(parameters);
  if (!values) return drop;
  // urxvt's mouse report, "CSI b;x;y M", its code with 32 more as in the legacy report.
  if (final == 'M' && values->size() == 3) {
    if (auto mouse = LegacyMouse((*values)[0], (*values)[1], (*values)[2])) {
      return {Status::kEvent, i + 1, *mouse, true};
    }
    return drop;
  }
  if (final == 't') {
    if (Parameter(*values, 0, -1) != 6 || values->size() != 3) return drop;
    return {Status::kEvent, i + 1,
            ReplyEvent{ReplyEvent::Kind::kCellSize, std::string(parameters)}};
  }

  const ModMask mods = ModifiersFromParameter(Parameter(*values, 1, 1));
  if (auto key = LetterKey(final)) return {Status::kEvent, i + 1, Named(*key, mods)};
  switch (final) {
    case 'Z':
      return {Status::kEvent, i + 1,
              Named(Key::kBacktab, mods & static_cast<ModMask>(~std::uint8_t{1}))};
    case '~': {
      const int first = Parameter(*values, 0, -1);
      if (first == 27) {
        if (auto event = CodeKey(Parameter(*values, 2, -1), mods)) {
          return {Status::kEvent, i + 1, *event};
        }
        return drop;
      }
      if (auto key = TildeKey(first)) return {Status::kEvent, i + 1, Named(*key, mods)};
      return drop;
    }
    case 'u':
      if (auto event = CodeKey(Parameter(*values, 0, -1), mods)) {
        return {Status::kEvent, i + 1, *event};
      }
      return drop;
    default:
      return drop;
  }
}

KeyDecoder::Parsed KeyDecoder::ParseSs3(std::string_view in) const {
  std::size_t i = 2;
  int modifier = 0;
  // Some terminals put the modifier between SS3 and the key: "ESC O 5 P".
  while (i < in.size() && i < 5 && in[i] >= '0' && in[i] <= '9') {
    modifier = modifier * 10 + (in[i] - '0');
    ++i;
  }
  if (i == in.size()) return {Status::kIncomplete};
  const char final = in[i];
  const ModMask mods = ModifiersFromParameter(modifier);
  if (auto key = LetterKey(final)) return {Status::kEvent, i + 1, Named(*key, mods)};
  // The keypad in application mode.
  if (final == 'M') return {Status::kEvent, i + 1, ControlKey(13)};
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') {
    return {Status::kEvent, i + 1, Rune(static_cast<char32_t>(kKeypad[final - 'j']), mods)};
  }
  if (final == 'X') return {Status::kEvent, i + 1, Rune(U'=', mods)};
  return {Status::kDrop, i + 1};
}

}  // namespace term
