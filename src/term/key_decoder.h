#pragma once

// Turns the bytes a terminal sends into key and mouse events: UTF-8 characters, control
// keys, xterm cursor and function-key sequences with their modifiers, ESC-prefixed Alt keys,
// mouse reports (SGR "CSI < b;x;y M" or "m", and the legacy X10 "CSI M bxy" and urxvt
// "CSI b;x;y M"), and a lone Escape once no more bytes follow within kEscapeDelay. The
// terminal's answers to the screen's questions (device attributes, cell size, the graphics
// protocol's APC) become ReplyEvents, never keys. Sequences it does not know are dropped
// whole, so they never show up as stray characters.
//
// What no key sends (a CSI with a private marker, a mouse report, an OSC, DCS or APC string)
// waits for its end however late that comes, over a slow line too; a key's sequence cut off
// by the escape delay is dropped, and so is the rest of it when that comes.
//
// Owns only its pending bytes; used by one thread (the screen's polling thread). Time is
// passed in by the caller, so tests drive it without sleeping.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term/event.h"

namespace term {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an Escape waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeDelay{50};

  // Teaches the decoder a terminal-specific sequence (from terminfo) that the built-in
  // xterm rules do not cover. Only sequences starting with ESC are useful here.
  void AddSequence(std::string bytes, KeyEvent event);

  // Takes bytes read at `now` and appends every key, mouse and reply event they complete to
  // `out` (only KeyEvent, MouseEvent and ReplyEvent; a mouse event carries `now` as its
  // time). A sequence cut
  // off at the end of `bytes` waits for the next call.
  void Feed(std::string_view bytes, Clock::time_point now, std::vector<Event>& out);

  // Settles what has waited since Deadline(): a lone ESC becomes Escape, an unfinished
  // sequence is dropped. Does nothing before the deadline.
  void Expire(Clock::time_point now, std::vector<Event>& out);

  // When Expire has work to do; nothing while no bytes are pending or while what is
  // pending can only be the terminal's (which waits for its end).
  std::optional<Clock::time_point> Deadline() const;

 private:
  // kDropLong: a CSI too long to keep, whose rest is dropped as it comes; kDropString the
  // same for a string.
  enum class Status { kEvent, kDrop, kDropLong, kDropString, kIncomplete };
  struct Parsed {
    Status status;
    std::size_t length = 0;
    Event event{};
    bool legacyMouse = false;  // a legacy mouse report, whose release names no button
  };
  // What is being dropped as it comes: the rest of a CSI (up to its final byte) or of a
  // string (up to ST or BEL).
  enum class Skip { kNone, kSequence, kString };

  Parsed ParseOne(std::string_view in) const;
  Parsed ParseEscape(std::string_view in) const;
  Parsed ParseCsi(std::string_view in) const;
  Parsed ParseSs3(std::string_view in) const;
  std::optional<Parsed> MatchExtra(std::string_view in) const;
  // Decodes as many complete items as the buffer holds; mouse events are stamped `now`.
  void Drain(Clock::time_point now, std::vector<Event>& out);
  // How many bytes at the start of `in` belong to what skip_ drops; ends the skip at its end.
  std::size_t Skipped(std::string_view in);
  // A legacy release is of the button last pressed, as the SGR report would have said.
  void NameLegacyRelease(MouseEvent& mouse);

  std::string pending_;
  Clock::time_point pendingSince_{};
  Skip skip_ = Skip::kNone;
  // The ESC (or ESC and introducer) the last Expire settled as a key, kept until the next
  // read, which may turn out to be the rest of its sequence.
  std::string settled_;
  MouseButton lastPressed_ = MouseButton::kLeft;
  std::vector<std::pair<std::string, KeyEvent>> extras_;
};

}  // namespace term
