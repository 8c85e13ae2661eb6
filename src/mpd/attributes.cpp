/*
 * Keeps each entry's pairs as one flat text buffer plus spans into it; Add appends, Get and Has
 * scan the spans, and equality compares pair by pair in arrival order.
 */
#include "mpd/attributes.h"

namespace mpd {

void Attributes::Add(std::string_view key, std::string_view value) {
  // The offset is taken before appending, and the value goes right after the key: adding ("Title",
  // "A") to an empty entry gives data_ "TitleA" and span {0, 5, 1}.
  spans_.push_back(Span{static_cast<std::uint32_t>(data_.size()),
                        static_cast<std::uint32_t>(key.size()),
                        static_cast<std::uint32_t>(value.size())});
  data_.append(key);
  data_.append(value);
}

std::string_view Attributes::Get(std::string_view key) const {
  // Scanning from the back makes the last of a repeated key win.
  for (auto s = spans_.rbegin(); s != spans_.rend(); ++s)
    if (KeyOf(*s) == key) return ValueOf(*s);
  return {};
}

bool Attributes::Has(std::string_view key) const {
  for (const Span& s : spans_)
    if (KeyOf(s) == key) return true;
  return false;
}

bool operator==(const Attributes& a, const Attributes& b) {
  if (a.spans_.size() != b.spans_.size()) return false;
  // Pairs are compared in order, so the same pairs in another order are unequal.
  for (std::size_t i = 0; i < a.spans_.size(); ++i)
    if (a.KeyOf(a.spans_[i]) != b.KeyOf(b.spans_[i]) ||
        a.ValueOf(a.spans_[i]) != b.ValueOf(b.spans_[i]))
      return false;
  return true;
}

}  // namespace mpd
