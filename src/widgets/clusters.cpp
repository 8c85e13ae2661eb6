#include "widgets/clusters.h"

#include <utf8proc.h>

#include <vector>

namespace widgets {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kSoftHyphen = 0x00AD;

// The code point at `pos` and its length; a byte that does not start a valid sequence is
// U+FFFD of one byte, so every byte of the text belongs to exactly one cluster.
char32_t Decode(std::string_view text, std::size_t pos, int& length) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    length = 1;
    return byte;
  }
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                       static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  if (n <= 0) {
    length = 1;
    return kReplacement;
  }
  length = static_cast<int>(n);
  return static_cast<char32_t>(cp);
}

}  // namespace

int CodePointWidth(char32_t cp) {
  // Printable ASCII is by far the most common case on every draw.
  if (cp >= 0x20 && cp < 0x7F) return 1;
  // The soft hyphen only shows where a line breaks at it, which never happens within one
  // printed line, so it takes no cell.
  if (cp == kSoftHyphen) return 0;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

bool ClusterWalker::Next() {
  if (pos_ >= text_.size()) return false;
  Cluster& c = cluster_;
  c.screenPos += c.screenWidth;
  c.textPos = static_cast<int>(pos_);
  c.comb.clear();
  int length = 0;
  char32_t prev = Decode(text_, pos_, length);
  pos_ += static_cast<std::size_t>(length);
  c.main = prev;
  c.screenWidth = CodePointWidth(prev);
  while (pos_ < text_.size()) {
    // Two ASCII characters always have a break between them, but for CR LF; no sequence
    // that could carry the break state over starts with the first, so the state starts
    // afresh. Most text on screen is ASCII, and this spares the table lookups for it.
    if (prev < 0x80 && static_cast<unsigned char>(text_[pos_]) < 0x80 &&
        !(prev == U'\r' && text_[pos_] == '\n')) {
      breakState_ = 0;
      break;
    }
    const char32_t next = Decode(text_, pos_, length);
    // The break state carries over into the next cluster (regional-indicator pairs, emoji
    // sequences), so each pair of neighbours is asked exactly once.
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                         static_cast<utf8proc_int32_t>(next), &breakState_)) {
      break;
    }
    c.comb.push_back(next);
    if (c.screenWidth == 0) c.screenWidth = CodePointWidth(next);
    pos_ += static_cast<std::size_t>(length);
    prev = next;
  }
  c.textWidth = static_cast<int>(pos_) - c.textPos;
  return true;
}

int stringWidth(std::string_view text) {
  ClusterWalker walker(text);
  int width = 0;
  while (walker.Next()) width += walker.Get().screenWidth;
  return width;
}

bool iterateString(std::string_view text, const ClusterCallback& callback) {
  ClusterWalker walker(text);
  while (walker.Next()) {
    const Cluster& c = walker.Get();
    if (callback(c.main, c.comb, c.textPos, c.textWidth, c.screenPos, c.screenWidth)) {
      return true;
    }
  }
  return false;
}

bool iterateStringReverse(std::string_view text, const ClusterCallback& callback) {
  std::vector<Cluster> clusters;
  ClusterWalker walker(text);
  while (walker.Next()) clusters.push_back(walker.Get());
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    if (callback(it->main, it->comb, it->textPos, it->textWidth, it->screenPos, it->screenWidth)) {
      return true;
    }
  }
  return false;
}

}  // namespace widgets
