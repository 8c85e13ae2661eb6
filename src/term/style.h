#pragma once

// How a cell is drawn: foreground, background and a set of attributes. Twelve bytes, copied
// and compared by value; safe to use from any thread.

#include <cstdint>

#include "term/color.h"

namespace term {

// Text attributes as a bit set; combine with | and test with Has().
enum class AttrMask : std::uint8_t {
  kNone = 0,
  kBold = 1 << 0,
  kBlink = 1 << 1,
  kReverse = 1 << 2,
  kUnderline = 1 << 3,
  kDim = 1 << 4,
  kItalic = 1 << 5,
  kStrikeThrough = 1 << 6,
};

constexpr AttrMask operator|(AttrMask a, AttrMask b) {
  return static_cast<AttrMask>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr AttrMask operator&(AttrMask a, AttrMask b) {
  return static_cast<AttrMask>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr AttrMask operator~(AttrMask a) {
  return static_cast<AttrMask>(~static_cast<std::uint8_t>(a) & 0x7F);
}
constexpr AttrMask& operator|=(AttrMask& a, AttrMask b) {
  return a = a | b;
}
constexpr AttrMask& operator&=(AttrMask& a, AttrMask b) {
  return a = a & b;
}
// True when every attribute of `flags` is in `set`.
constexpr bool Has(AttrMask set, AttrMask flags) {
  return (set & flags) == flags;
}

class Style {
 public:
  // Default colours, no attributes.
  constexpr Style() = default;

  constexpr Color Foreground() const { return fg_; }
  constexpr Color Background() const { return bg_; }
  constexpr AttrMask Attributes() const { return attrs_; }

  // Copies with one part changed, for chaining: Style().WithForeground(kRed).WithBold().
  constexpr Style WithForeground(Color c) const {
    Style s = *this;
    s.fg_ = c;
    return s;
  }
  constexpr Style WithBackground(Color c) const {
    Style s = *this;
    s.bg_ = c;
    return s;
  }
  // Replaces the whole attribute set.
  constexpr Style WithAttributes(AttrMask a) const {
    Style s = *this;
    s.attrs_ = a;
    return s;
  }
  // Switches the given attributes on or off, leaving the others.
  constexpr Style WithAttribute(AttrMask a, bool on = true) const {
    return WithAttributes(on ? (attrs_ | a) : (attrs_ & ~a));
  }
  constexpr Style WithBold(bool on = true) const { return WithAttribute(AttrMask::kBold, on); }
  constexpr Style WithBlink(bool on = true) const { return WithAttribute(AttrMask::kBlink, on); }
  constexpr Style WithReverse(bool on = true) const {
    return WithAttribute(AttrMask::kReverse, on);
  }
  constexpr Style WithUnderline(bool on = true) const {
    return WithAttribute(AttrMask::kUnderline, on);
  }
  constexpr Style WithDim(bool on = true) const { return WithAttribute(AttrMask::kDim, on); }
  constexpr Style WithItalic(bool on = true) const { return WithAttribute(AttrMask::kItalic, on); }
  constexpr Style WithStrikeThrough(bool on = true) const {
    return WithAttribute(AttrMask::kStrikeThrough, on);
  }

  friend constexpr bool operator==(const Style&, const Style&) = default;

 private:
  Color fg_;
  Color bg_;
  AttrMask attrs_ = AttrMask::kNone;
};

}  // namespace term
