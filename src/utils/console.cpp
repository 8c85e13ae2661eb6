/*
 * Copies outside text one decoded character at a time, rewriting control characters and invalid
 * bytes into visible text. PrintReason prints that text after a fixed prefix.
 */
#include "utils/console.h"

#include <cstdint>

#include "core/utf8.h"

namespace utils {

std::string VisibleControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const core::Rune rune = core::DecodeRune(text, i);
    const char32_t c = rune.c;
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      // Caret notation adds 0x40 to the code, so 0x1B gives "^[". DEL is the one exception and
      // gives "^?".
      out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
    } else if (c >= 0x80 && c < 0xA0) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "<U+00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '>';
    } else if (c == core::kReplacementChar && !text.substr(i, rune.len).starts_with("\xEF\xBF\xBD")) {
      out += "\xEF\xBF\xBD";  // a byte that starts no character
    } else {
      out.append(text.substr(i, rune.len));
    }
    i += rune.len;
  }
  return out;
}

void PrintReason(std::FILE* stream, std::string_view text) {
  const std::string safe = VisibleControls(text);
  std::fprintf(stream, "nalvo: %s\n", safe.c_str());
}

}  // namespace utils
