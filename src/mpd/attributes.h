#pragma once

// One entry of an MPD reply: the "key: value" lines of one song, or of a whole reply such
// as "status", in the order the server sent them. A missing key reads as empty text.
//
// The pairs live in one flat buffer rather than a node-based map: a 100,000-song listing
// is a million pairs, and one allocation per entry keeps reading it close to the cost of
// the transfer itself. Lookups scan the few pairs of one entry.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mpd {

class Attributes {
 public:
  Attributes() = default;
  Attributes(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    for (auto [key, value] : pairs) Add(key, value);
  }

  // Appends one pair. A key may repeat (a song can carry a tag several times); every pair
  // stays visible to ForEach.
  void Add(std::string_view key, std::string_view value);

  // The last value stored under `key` (case-sensitive, as the protocol sends it), or empty
  // text. Every part of the program reads a repeated tag the same way, so that a song has one
  // title wherever it is shown, searched or filtered.
  std::string_view Get(std::string_view key) const;
  bool Has(std::string_view key) const;

  bool Empty() const { return spans_.empty(); }
  // Drops every pair, keeping the memory for the next entry.
  void Clear() {
    data_.clear();
    spans_.clear();
  }
  std::size_t Size() const { return spans_.size(); }

  // Visits every pair in arrival order: fn(key, value).
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (const Span& s : spans_) fn(KeyOf(s), ValueOf(s));
  }

  friend bool operator==(const Attributes& a, const Attributes& b);

 private:
  struct Span {
    std::uint32_t keyOffset;
    std::uint32_t keySize;
    std::uint32_t valueSize;  // the value follows the key directly in `data_`
  };
  std::string_view KeyOf(const Span& s) const { return {data_.data() + s.keyOffset, s.keySize}; }
  std::string_view ValueOf(const Span& s) const {
    return {data_.data() + s.keyOffset + s.keySize, s.valueSize};
  }

  std::string data_;
  std::vector<Span> spans_;
};

// A whole reply: one Attributes per entry.
using Reply = std::vector<Attributes>;

}  // namespace mpd
