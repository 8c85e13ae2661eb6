#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

constexpr ModMask kShift = ModMask::kShift;
constexpr ModMask kAlt = ModMask::kAlt;
constexpr ModMask kCtrl = ModMask::kCtrl;
constexpr ModMask kNone = ModMask::kNone;

KeyEvent Rune(char32_t c, ModMask mods = kNone) {
  return {Key::kRune, c, mods};
}
KeyEvent Named(Key key, ModMask mods = kNone) {
  return {key, 0, mods};
}
KeyEvent Control(Key key, ModMask mods = kNone) {
  return {key, static_cast<char32_t>(key), mods};
}

// A mouse report as the table expects it: time is checked apart (see DecodeInPieces).
Event Mouse(int x, int y, MouseButton button, bool released = false, ModMask mods = kNone,
            bool motion = false) {
  return MouseEvent{
      .x = x, .y = y, .button = button, .released = released, .motion = motion, .mods = mods};
}

Event Reply(ReplyEvent::Kind kind, std::string text) {
  return ReplyEvent{kind, std::move(text)};
}
constexpr auto kGraphics = ReplyEvent::Kind::kGraphics;
constexpr auto kAttributes = ReplyEvent::Kind::kAttributes;
constexpr auto kCellSize = ReplyEvent::Kind::kCellSize;

std::string Names(const std::vector<Event>& events) {
  std::string out;
  for (const auto& e : events) {
    if (const auto* key = std::get_if<KeyEvent>(&e)) {
      out += KeyName(*key) + " ";
    } else if (const auto* mouse = std::get_if<MouseEvent>(&e)) {
      out += "Mouse[" + std::to_string(static_cast<int>(mouse->button)) + "@" +
             std::to_string(mouse->x) + "," + std::to_string(mouse->y) +
             (mouse->released ? " up" : "") + (mouse->motion ? " move" : "") + "] ";
    } else if (const auto* reply = std::get_if<ReplyEvent>(&e)) {
      out += "Reply" + std::to_string(static_cast<int>(reply->kind)) + "[" + reply->text + "] ";
    }
  }
  return out;
}

// Whether a case decodes the same however late its pieces come: only for what no key sends
// (replies, mouse reports), which waits for its end; a key's sequence cut off by the escape
// delay is not a key any more.
enum class Gaps { kShort, kAny };

struct Case {
  std::string bytes;
  std::vector<Event> expected;
  Gaps gaps = Gaps::kShort;
};

constexpr Gaps kAnyGap = Gaps::kAny;

// A legacy mouse report, "CSI M b x y": three bytes, each its value plus 32, cells from 1.
std::string X10(int b, int x, int y) {
  return std::string("\x1b[M") + static_cast<char>(b + 32) + static_cast<char>(x + 33) +
         static_cast<char>(y + 33);
}

// Each case is the whole input; the decoder is given time to settle after it.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Characters, ASCII and UTF-8 of every length.
      {"a", {Rune(U'a')}},
      {"A~ ", {Rune(U'A'), Rune(U'~'), Rune(U' ')}},
      {"\xc3\xa9", {Rune(U'é')}},
      {"\xe3\x81\x82", {Rune(U'あ')}},
      {"\xf0\x9f\x98\x80", {Rune(U'😀')}},
      // Control keys keep their code as the character.
      {"\r", {Control(Key::kEnter)}},
      {"\t", {Control(Key::kTab)}},
      {"\x7f", {Control(Key::kBackspace2)}},
      {"\x08", {Control(Key::kBackspace)}},
      {"\x01", {Control(Key::kCtrlA, kCtrl)}},
      {"\x03", {Control(Key::kCtrlC, kCtrl)}},
      {"\x1a", {Control(Key::kCtrlZ, kCtrl)}},
      {std::string(1, '\0'), {Control(Key::kCtrlSpace, kCtrl)}},
      {"\x1f", {Control(Key::kCtrlUnderscore, kCtrl)}},
      // A lone Escape, and Escape as the Alt prefix.
      {"\x1b", {Control(Key::kEscape)}},
      {"\x1bx", {Rune(U'x', kAlt)}},
      {"\x1b\xc3\xa9", {Rune(U'é', kAlt)}},
      {"\x1b\x01", {Control(Key::kCtrlA, kCtrl | kAlt)}},
      {"\x1b\x7f", {Control(Key::kBackspace2, kAlt)}},
      {"\x1b\r", {Control(Key::kEnter, kAlt)}},
      {"\x1b[", {Rune(U'[', kAlt)}},
      {"\x1bO", {Rune(U'O', kAlt)}},
      {"\x1b\x1b", {KeyEvent{Key::kEscape, 27, kAlt}}},
      {"\x1b\x1bq", {KeyEvent{Key::kEscape, 27, kAlt}, Rune(U'q')}},
      // Cursor keys in both modes, with xterm modifiers.
      {"\x1b[A", {Named(Key::kUp)}},
      {"\x1bOB", {Named(Key::kDown)}},
      {"\x1b[C", {Named(Key::kRight)}},
      {"\x1bOD", {Named(Key::kLeft)}},
      {"\x1b[1;2A", {Named(Key::kUp, kShift)}},
      {"\x1b[1;3B", {Named(Key::kDown, kAlt)}},
      {"\x1b[1;5C", {Named(Key::kRight, kCtrl)}},
      {"\x1b[1;8D", {Named(Key::kLeft, kShift | kAlt | kCtrl)}},
      {"\x1b\x1b[A", {Named(Key::kUp, kAlt)}},
      {"\x1b[H", {Named(Key::kHome)}},
      {"\x1bOF", {Named(Key::kEnd)}},
      {"\x1b[1;5H", {Named(Key::kHome, kCtrl)}},
      {"\x1b[1~", {Named(Key::kHome)}},
      {"\x1b[4~", {Named(Key::kEnd)}},
      {"\x1b[7~", {Named(Key::kHome)}},
      {"\x1b[8~", {Named(Key::kEnd)}},
      {"\x1b[2~", {Named(Key::kInsert)}},
      {"\x1b[3~", {Named(Key::kDelete)}},
      {"\x1b[3;2~", {Named(Key::kDelete, kShift)}},
      {"\x1b[5~", {Named(Key::kPageUp)}},
      {"\x1b[6;5~", {Named(Key::kPageDown, kCtrl)}},
      {"\x1b[Z", {Named(Key::kBacktab)}},
      // Function keys in their several spellings.
      {"\x1bOP", {Named(Key::kF1)}},
      {"\x1bOS", {Named(Key::kF4)}},
      {"\x1b[1;2P", {Named(Key::kF1, kShift)}},
      {"\x1bO5Q", {Named(Key::kF2, kCtrl)}},
      {"\x1b[11~", {Named(Key::kF1)}},
      {"\x1b[15~", {Named(Key::kF5)}},
      {"\x1b[17;5~", {Named(Key::kF6, kCtrl)}},
      {"\x1b[21~", {Named(Key::kF10)}},
      {"\x1b[24~", {Named(Key::kF12)}},
      {"\x1b[[A", {Named(Key::kF1)}},
      {"\x1b[[E", {Named(Key::kF5)}},
      // Keys reported by code with modifiers.
      {"\x1b[27;5;9~", {Control(Key::kTab, kCtrl)}},
      {"\x1b[97;5u", {Control(Key::kCtrlA, kCtrl)}},
      {"\x1b[97;3u", {Rune(U'a', kAlt)}},
      {"\x1b[65;2u", {Rune(U'A')}},
      // Several keys in one read.
      {"ab\x1b[Ac\r", {Rune(U'a'), Rune(U'b'), Named(Key::kUp), Rune(U'c'), Control(Key::kEnter)}},
      // SGR mouse reports: cells count from 1 on the wire and from 0 here.
      {"\x1b[<0;10;5M", {Mouse(9, 4, MouseButton::kLeft)}},
      {"\x1b[<0;10;5m", {Mouse(9, 4, MouseButton::kLeft, true)}},
      {"\x1b[<1;1;1M", {Mouse(0, 0, MouseButton::kMiddle)}},
      {"\x1b[<2;80;24M", {Mouse(79, 23, MouseButton::kRight)}},
      {"\x1b[<64;3;4M", {Mouse(2, 3, MouseButton::kWheelUp)}},
      {"\x1b[<65;3;4M", {Mouse(2, 3, MouseButton::kWheelDown)}},
      {"\x1b[<66;3;4M", {Mouse(2, 3, MouseButton::kWheelLeft)}},
      {"\x1b[<67;3;4M", {Mouse(2, 3, MouseButton::kWheelRight)}},
      {"\x1b[<28;5;6M", {Mouse(4, 5, MouseButton::kLeft, false, kShift | kAlt | kCtrl)}},
      {"\x1b[<35;5;6M", {Mouse(4, 5, MouseButton::kNone, false, kNone, true)}},
      {"\x1b[<32;5;6M", {Mouse(4, 5, MouseButton::kLeft, false, kNone, true)}},
      {"\x1b[<0;300;120M", {Mouse(299, 119, MouseButton::kLeft)}},  // past the old 223 limit
      {"a\x1b[<0;2;3Mb\x1b[<0;2;3m",
       {Rune(U'a'), Mouse(1, 2, MouseButton::kLeft), Rune(U'b'),
        Mouse(1, 2, MouseButton::kLeft, true)}},
      {"\x1b[<0;10;5Mx", {Mouse(9, 4, MouseButton::kLeft), Rune(U'x')}, kAnyGap},
      {"\x1b[<65;3;4M", {Mouse(2, 3, MouseButton::kWheelDown)}, kAnyGap},
      // Legacy reports (modes 1000 without 1006, and 1015) are the same mouse events; a
      // release names no button, so it is the one last pressed.
      {X10(0, 66, 0) + X10(3, 66, 0) + "x",
       {Mouse(66, 0, MouseButton::kLeft), Mouse(66, 0, MouseButton::kLeft, true), Rune(U'x')},
       kAnyGap},
      {X10(2, 80, 23) + X10(3, 80, 23),
       {Mouse(80, 23, MouseButton::kRight), Mouse(80, 23, MouseButton::kRight, true)},
       kAnyGap},
      {X10(65, 0, 5), {Mouse(0, 5, MouseButton::kWheelDown)}, kAnyGap},
      {X10(64 + 16, 3, 4), {Mouse(3, 4, MouseButton::kWheelUp, false, kCtrl)}, kAnyGap},
      {X10(0, 200, 0), {Mouse(200, 0, MouseButton::kLeft)}, kAnyGap},  // bytes past 127
      {X10(32 + 0, 5, 6), {Mouse(5, 6, MouseButton::kLeft, false, kNone, true)}, kAnyGap},
      {"\x1b[32;67;5M\x1b[35;67;5M",
       {Mouse(66, 4, MouseButton::kLeft), Mouse(66, 4, MouseButton::kLeft, true)}},
      {"\x1b[97;1;1Mx", {Mouse(0, 0, MouseButton::kWheelDown), Rune(U'x')}},
      {"\x1b[32;0;5Mx", {Rune(U'x')}},  // no cell 0
      {"\x1b[M\x1f!!x", {Rune(U'x')}},  // a value below 32
      // The terminal's answers to the screen's questions are replies, never keys.
      // However late their ends come.
      {"\x1b_Gi=31;OK\x1b\\x", {Reply(kGraphics, "i=31;OK"), Rune(U'x')}, kAnyGap},
      {"\x1b_Gi=31;EINVAL:bad\a", {Reply(kGraphics, "i=31;EINVAL:bad")}, kAnyGap},
      {"\x1b[?62;4;22c", {Reply(kAttributes, "62;4;22")}, kAnyGap},
      {"\x1b[?1;2cx", {Reply(kAttributes, "1;2"), Rune(U'x')}, kAnyGap},
      {"\x1b_Gi=7,p=1;OK\x1b\\\x1b_Gi=8;ENOENT:gone\x1b\\",
       {Reply(kGraphics, "i=7,p=1;OK"), Reply(kGraphics, "i=8;ENOENT:gone")},
       kAnyGap},
      {"\x1b[6;20;10t", {Reply(kCellSize, "6;20;10")}},
      {"\x1b_Gi=31;OK\x1b\\\x1b[?64;4c", {Reply(kGraphics, "i=31;OK"), Reply(kAttributes, "64;4")}},
      {"a\x1b[6;16;8t\x1b[?1;2cb",
       {Rune(U'a'), Reply(kCellSize, "6;16;8"), Reply(kAttributes, "1;2"), Rune(U'b')}},
      {"\x1b_", {Rune(U'_', kAlt)}},
      // Other strings and window reports are dropped; an ESC inside a string breaks it off.
      {"\x1b_Xyz\x1b\\x", {Rune(U'x')}, kAnyGap},
      {"\x1b_" + std::string(9000, 'c') + "\x1b\\x", {Rune(U'x')}, kAnyGap},
      {"\x1b_G" + std::string(9000, 'c') + "\ax", {Rune(U'x')}, kAnyGap},
      // Strings and reports nobody asked for, of every kind the terminal sends, are dropped.
      {"\x1b]11;rgb:0000/0000/0000\ax", {Rune(U'x')}, kAnyGap},
      {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", {Rune(U'x')}, kAnyGap},
      {"\x1b]" + std::string(9000, 'r') + "\a", {}, kAnyGap},
      {"\x1bP1$r0m\x1b\\x", {Rune(U'x')}, kAnyGap},
      {"\x1bP>|term(1.2)\x1b\\", {}, kAnyGap},
      {"\x1b[>1;4000;0cx", {Rune(U'x')}, kAnyGap},
      {"\x1b[?2026;2$yx", {Rune(U'x')}, kAnyGap},
      {"\x1b[=1;2cx", {Rune(U'x')}, kAnyGap},
      {"\x1b[?" + std::string(300, '1') + "c" + "x", {Rune(U'x')}, kAnyGap},
      {"\x1b]", {Rune(U']', kAlt)}},
      {"\x1bP", {Rune(U'P', kAlt)}},
      {"\x1b_Gab\x1b[A", {Named(Key::kUp)}},
      {"\x1b[4;600;800tx", {Rune(U'x')}},
      // Unknown or malformed input is dropped whole, never turned into characters.
      {"\x1b[99~x", {Rune(U'x')}},
      {"\x1b[<0;0;5Mx", {Rune(U'x')}},  // no cell 0
      {"\x1b[<0;1Mx", {Rune(U'x')}},
      {"\x1b[<0;1;1;1Mx", {Rune(U'x')}},
      {"\x1b[<128;1;1Mx", {Rune(U'x')}},  // the extra buttons
      {"\x1b[<0;1;1Hx", {Rune(U'x')}},
      {"\x1b[1;5Xx", {Rune(U'x')}},
      {"\x1b[2$x", {}},  // an intermediate byte: the whole run up to the final is noise
      {"\x1bO~x", {Rune(U'x')}},
      {"\x1b[[Zx", {Rune(U'x')}},
      {"\x1b[12;3", {}},
      {"\x1b[1\x03", {Control(Key::kCtrlC, kCtrl)}},
      {"\x1b[" + std::string(80, '1') + "~x", {Rune(U'x')}},
      {"\xff"
       "a",
       {Rune(U'a')}},
      {"\xc3(", {Rune(U'(')}},
      {"\xc0\xaf", {}},
      {"\xed\xa0\x80", {}},  // a surrogate
      {"\xc2\x9b", {}},      // a C1 control
      {"\xe3\x81", {}},
  };
  return cases;
}

// A mouse event carries the time of the read that completed it, one of the two here; that
// is checked, and the time then cleared so that the events compare with the table's.
std::vector<Event> DecodeInPieces(const std::string& bytes, std::size_t split) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto start = Clock::time_point{} + 1h;
  decoder.Feed(std::string_view(bytes).substr(0, split), start, out);
  decoder.Feed(std::string_view(bytes).substr(split), start + 10ms, out);
  decoder.Expire(start + 1s, out);
  for (Event& event : out) {
    if (auto* mouse = std::get_if<MouseEvent>(&event)) {
      EXPECT_TRUE(mouse->when == start || mouse->when == start + 10ms);
      mouse->when = {};
    }
  }
  return out;
}

TEST(KeyDecoder, DecodesTheTable) {
  for (const auto& c : Cases()) {
    const auto events = DecodeInPieces(c.bytes, c.bytes.size());
    EXPECT_EQ(events, c.expected) << "input " << testing::PrintToString(c.bytes) << " gave "
                                  << Names(events);
  }
}

TEST(KeyDecoder, SplitReadsDecodeTheSame) {
  for (const auto& c : Cases()) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      const auto events = DecodeInPieces(c.bytes, split);
      EXPECT_EQ(events, c.expected) << "input " << testing::PrintToString(c.bytes) << " split at "
                                    << split << " gave " << Names(events);
    }
  }
}

// The pieces come apart by much more than the escape delay.
std::vector<Event> DecodeLate(const std::string& bytes, std::size_t split) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto start = Clock::time_point{} + 1h;
  decoder.Feed(std::string_view(bytes).substr(0, split), start, out);
  decoder.Expire(start + 150ms, out);
  decoder.Expire(start + 10s, out);
  decoder.Feed(std::string_view(bytes).substr(split), start + 10s, out);
  decoder.Expire(start + 20s, out);
  for (Event& event : out) {
    if (auto* mouse = std::get_if<MouseEvent>(&event)) mouse->when = {};
  }
  return out;
}

// What a late split gives: a first piece ending in ESC (or ESC and an introducer, "ESC [",
// "ESC _", "ESC ]") has become Escape (or that Alt key) by the time the rest comes; the
// table's events follow all the same.
std::vector<Event> LateExpected(const Case& c, std::size_t split) {
  KeyDecoder decoder;
  std::vector<Event> out;
  decoder.Feed(std::string_view(c.bytes).substr(0, split), Clock::time_point{}, out);
  const std::size_t complete = out.size();
  decoder.Expire(Clock::time_point{} + 1s, out);
  for (Event& event : out) {
    if (auto* mouse = std::get_if<MouseEvent>(&event)) mouse->when = {};
  }
  out.insert(out.end(), c.expected.begin() + static_cast<std::ptrdiff_t>(complete),
             c.expected.end());
  return out;
}

TEST(KeyDecoder, RepliesAndReportsSplitLateDecodeTheSame) {
  for (const auto& c : Cases()) {
    if (c.gaps != kAnyGap) continue;
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      const auto expected = LateExpected(c, split);
      const auto events = DecodeLate(c.bytes, split);
      EXPECT_EQ(events, expected) << "input " << testing::PrintToString(c.bytes) << " split at "
                                  << split << " gave " << Names(events);
    }
  }
}

// A reply waits for its end with no deadline, so the screen's poll does not wake for it.
TEST(KeyDecoder, AReplyWaitsWithoutADeadline) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto t0 = Clock::time_point{} + 1h;
  decoder.Feed("\x1b[?62;4", t0, out);
  EXPECT_FALSE(decoder.Deadline());
  decoder.Expire(t0 + 1h, out);
  decoder.Feed("c", t0 + 1h, out);
  EXPECT_EQ(out, std::vector<Event>{Reply(kAttributes, "62;4")});
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto t0 = Clock::time_point{} + 1h;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\x1b", t0, out);
  EXPECT_EQ(decoder.Deadline(), t0 + KeyDecoder::kEscapeDelay);
  decoder.Expire(t0 + 49ms, out);
  EXPECT_TRUE(out.empty());
  decoder.Expire(t0 + 50ms, out);
  EXPECT_EQ(out, std::vector<Event>{Control(Key::kEscape)});
  EXPECT_FALSE(decoder.Deadline());

  // A key typed after the delay is a key of its own, not Alt with it.
  out.clear();
  decoder.Feed("\x1b", t0 + 1s, out);
  decoder.Expire(t0 + 1s + 50ms, out);
  decoder.Feed("x", t0 + 1s + 60ms, out);
  EXPECT_EQ(out, (std::vector<Event>{Control(Key::kEscape), Rune(U'x')}));
}

// A key's sequence cut off by the delay is dropped, and so is its rest when that comes late,
// up to its final byte: a reply shaped like a key (the cell size) never leaks either.
TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtTheDeadline) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto t0 = Clock::time_point{} + 1h;
  decoder.Feed("\x1b[1;5", t0, out);
  decoder.Feed("", t0 + 30ms, out);
  // The wait counts from the first byte of the sequence.
  EXPECT_EQ(decoder.Deadline(), t0 + KeyDecoder::kEscapeDelay);
  decoder.Expire(t0 + 60ms, out);
  decoder.Feed("A", t0 + 70ms, out);
  decoder.Feed("x", t0 + 80ms, out);
  EXPECT_EQ(out, std::vector<Event>{Rune(U'x')});

  out.clear();
  decoder.Feed("\x1b[6;20;1", t0 + 1s, out);
  decoder.Expire(t0 + 2s, out);
  decoder.Feed("0", t0 + 3s, out);
  decoder.Expire(t0 + 4s, out);
  decoder.Feed("tx", t0 + 5s, out);
  EXPECT_EQ(out, std::vector<Event>{Rune(U'x')});
}

TEST(KeyDecoder, MouseReportsCarryTheTimeTheyWereCompleted) {
  KeyDecoder decoder;
  std::vector<Event> out;
  const auto t0 = Clock::time_point{} + 1h;
  decoder.Feed("\x1b[<0;1", t0, out);
  decoder.Feed("0;5M\x1b[<0;10;5M", t0 + 5ms, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<MouseEvent>(out[0]).when, t0 + 5ms);
  EXPECT_EQ(std::get<MouseEvent>(out[1]).when, t0 + 5ms);
  // Alt held: the terminal sends the report after an ESC.
  out.clear();
  decoder.Feed("\x1b\x1b[<0;1;1M", t0 + 1s, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<MouseEvent>(out[0]).mods, kAlt);
}

TEST(KeyDecoder, TerminfoSequencesExtendTheTable) {
  KeyDecoder decoder;
  decoder.AddSequence("\x1b[a", Named(Key::kUp, kShift));
  std::vector<Event> out;
  decoder.Feed("\x1b[", Clock::time_point{}, out);
  decoder.Feed("ab", Clock::time_point{} + 5ms, out);
  EXPECT_EQ(out, (std::vector<Event>{Named(Key::kUp, kShift), Rune(U'b')}));
}

}  // namespace
}  // namespace term
