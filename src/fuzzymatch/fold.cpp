#include "fuzzymatch/fold.h"

#include <utf8proc.h>

namespace fuzzymatch {

namespace {

constexpr char32_t AsciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The full case folding of c; its length, with the first character in `first`.
utf8proc_ssize_t FullFold(char32_t c, utf8proc_int32_t& first) {
  utf8proc_int32_t out[4];
  int boundClass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out, 4,
                                                     UTF8PROC_CASEFOLD, &boundClass);
  first = n >= 1 ? out[0] : static_cast<utf8proc_int32_t>(c);
  return n;
}

}  // namespace

char32_t SimpleFold(char32_t c) {
  if (c < 0x80) return AsciiLower(c);
  if (c > 0x10FFFF) return c;
  // The fold tables at hand give full folding. Where it yields one character it is the
  // simple folding too. Where it yields several, simple folding either leaves the character
  // alone (ß, İ) or maps a capital to its small form that itself folds to several (ẞ to ß,
  // ᾈ to ᾀ); the small form's own multi-character fold tells the two apart, so İ does not
  // become i.
  utf8proc_int32_t first = 0;
  if (FullFold(c, first) == 1) return static_cast<char32_t>(first);
  const auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  if (lower != c && FullFold(lower, first) > 1) return lower;
  return c;
}

bool equalFold(char32_t a, char32_t b) {
  if (a == b) return true;
  if (a < 0x80 && b < 0x80) return AsciiLower(a) == AsciiLower(b);
  return SimpleFold(a) == SimpleFold(b);
}

bool IsLowerLetter(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return c <= 0x10FFFF &&
         utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LL;
}

bool IsUpperLetter(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return c <= 0x10FFFF &&
         utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LU;
}

}  // namespace fuzzymatch
