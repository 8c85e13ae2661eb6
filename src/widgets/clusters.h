#pragma once

// Splitting text into extended grapheme clusters and measuring it in terminal cells.
//
// A cluster's width is the cell width of its first code point that has one, so a base
// character with combining marks counts once and a lone combining mark or control character
// takes no cell. Bytes that are not valid UTF-8 count one by one as U+FFFD. Stateless apart
// from the walker's own position; safe to call from any thread.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace widgets {

// One cluster of a text, with its place in bytes and in cells.
struct Cluster {
  char32_t main = 0;    // first code point
  std::u32string comb;  // the remaining code points, empty when there are none
  int textPos = 0;      // byte offset of the cluster
  int textWidth = 0;    // its length in bytes
  int screenPos = 0;    // cells taken by the clusters before it
  int screenWidth = 0;  // its own cells
};

// Walks the clusters of a text from the first to the last. The text must outlive the
// walker. One walker per thread.
class ClusterWalker {
 public:
  explicit ClusterWalker(std::string_view text) : text_(text) {}

  // Moves to the next cluster; false once the text is used up.
  bool Next();
  // The cluster that Next() last moved to.
  const Cluster& Get() const { return cluster_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::int32_t breakState_ = 0;
  Cluster cluster_;
};

// Cell width of one code point as the cluster width rule uses it.
int CodePointWidth(char32_t cp);

// Width in cells of plain text; brackets are just characters here.
int stringWidth(std::string_view text);

// Receives main, comb, textPos, textWidth, screenPos, screenWidth of each cluster and
// returns true to stop the walk.
using ClusterCallback =
    std::function<bool(char32_t main, std::span<const char32_t> comb, int textPos, int textWidth,
                       int screenPos, int screenWidth)>;

// Hands each cluster to `callback` in order; true when the callback stopped the walk.
bool iterateString(std::string_view text, const ClusterCallback& callback);

// The same clusters with the same values, from the last to the first.
bool iterateStringReverse(std::string_view text, const ClusterCallback& callback);

}  // namespace widgets
