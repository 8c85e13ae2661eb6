/*
 * Finds and checks terminal picture sequences in captured output: APC graphics chunks, sixel DCS
 * strings and iTerm2 OSC 1337 files. Each Find function searches for its introducer from `from`,
 * cuts the sequence at its terminator, parses parameters with the shared Keys and Number helpers,
 * and checks the payload's characters and announced size before filling its struct. Base64
 * payloads are measured by length and padding and never decoded. Every failure goes through Fail,
 * which stores a reason only when the caller passed an error string.
 */
#include "support/picture_sequences.h"

#include <charconv>

namespace testsupport {
namespace {

// String Terminator (ESC backslash), which closes both the graphics chunks and the sixel DCS
// string.
constexpr std::string_view kStringEnd = "\x1b\\";

// Nothing found, and why (when asked).
std::nullopt_t Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  // Returning std::nullopt_t lets each Find function return Fail(...) as its own optional type.
  return std::nullopt;
}

// "k=v,k=v" (or with `separator`) into a map.
std::map<std::string, std::string> Keys(std::string_view text, char separator) {
  std::map<std::string, std::string> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    // With no separator left, find gives npos and min clamps the pair to the end of the text; a
    // pair without '=' is dropped and a repeated key keeps its last value, so "a=T,f=24" gives {a:
    // T, f: 24}.
    const std::size_t end = std::min(text.find(separator, at), text.size());
    const std::string_view pair = text.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos)
      keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    at = end + 1;
  }
  return keys;
}

// Parses the whole text as a decimal int, or gives -1 when it is empty, has anything after the
// digits, or overflows: "24" gives 24, while "24;" and "" give -1.
int Number(std::string_view text) {
  int value = -1;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() ? value : -1;
}

bool IsBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  // Up to two trailing '=' are skipped; every other character must be a letter, digit, '+' or '/',
  // so an '=' anywhere else fails.
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
  }
  return true;
}

std::size_t Base64Bytes(std::string_view text) {
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // For text IsBase64 accepted, "QUI=" gives 4 / 4 * 3 - 1 = 2 bytes.
  return text.size() / 4 * 3 - padding;
}

}  // namespace

std::optional<KittySequence> FindKitty(std::string_view bytes, std::size_t from,
                                       std::string* error) {
  KittySequence found;
  found.start = bytes.find("\x1b_Ga=T", from);
  if (found.start == std::string_view::npos) return Fail(error, "no a=T");
  // Each chunk's payload is base64 of its own (padded), as terminals decode it chunk by chunk.
  std::size_t payloadBytes = 0;
  bool more = true;
  // Walks the chunks while the previous one carried m=1; each must begin exactly where the last
  // one's terminator ended, and end moves past every chunk read.
  for (std::size_t at = found.start; more;) {
    if (bytes.substr(at, 3) != "\x1b_G") return Fail(error, "a chunk is missing");
    const std::size_t close = bytes.find(kStringEnd, at);
    if (close == std::string_view::npos) return Fail(error, "unterminated");
    const std::string_view chunk = bytes.substr(at + 3, close - at - 3);
    const std::size_t semicolon = chunk.find(';');
    // Without ';' the whole chunk is keys; only the first chunk's keys become the picture's.
    const auto keys = Keys(chunk.substr(0, semicolon), ',');
    if (at == found.start) found.keys = keys;
    if (semicolon != std::string_view::npos) {
      const std::string_view payload = chunk.substr(semicolon + 1);
      if (!IsBase64(payload)) return Fail(error, "a chunk's payload is not base64");
      payloadBytes += Base64Bytes(payload);
    }
    more = keys.contains("m") && keys.at("m") == "1";
    at = close + kStringEnd.size();
    found.end = at;
  }
  // operator[] gives an empty string for a missing key, which Number turns into -1 and the check
  // below rejects.
  const int format = Number(found.keys["f"]);
  const int width = Number(found.keys["s"]);
  const int height = Number(found.keys["v"]);
  if ((format != 24 && format != 32) || width <= 0 || height <= 0)
    return Fail(error, "bad f, s or v");
  // s=2, v=3, f=24 expects 2 * 3 * 24 / 8 = 18 bytes, summed over all chunks.
  const std::size_t expected = static_cast<std::size_t>(width * height * format / 8);
  if (payloadBytes != expected)
    return Fail(error, "payload of " + std::to_string(payloadBytes) + " bytes, not " +
                           std::to_string(expected));
  return found;
}

std::optional<SixelSequence> FindSixel(std::string_view bytes, std::size_t from,
                                       std::string* error) {
  SixelSequence found;
  found.start = bytes.find("\x1bP", from);
  // tmux's passthrough is a DCS too: pass it by.
  while (found.start != std::string_view::npos && bytes.substr(found.start, 7) == "\x1bPtmux;")
    found.start = bytes.find("\x1bP", found.start + 1);
  if (found.start == std::string_view::npos) return Fail(error, "no DCS");
  const std::size_t close = bytes.find(kStringEnd, found.start);
  if (close == std::string_view::npos) return Fail(error, "unterminated");
  found.end = close + kStringEnd.size();
  const std::string_view body = bytes.substr(found.start + 2, close - found.start - 2);
  const std::size_t q = body.find('q');
  // Only numeric DCS parameters may come before 'q', so a body such as "$q..." is refused.
  if (q == std::string_view::npos || body.find_first_not_of("0123456789;") < q)
    return Fail(error, "no sixel introducer");
  std::string_view data = body.substr(q + 1);
  if (!data.starts_with('"')) return Fail(error, "no raster attributes");
  const std::size_t rasterEnd = data.find_first_not_of("0123456789;", 1);
  const std::string_view raster = data.substr(1, rasterEnd - 1);
  std::vector<int> values;
  // Looping while at <= size keeps an empty last field: "1;1;20;12" gives width 20 and height 12,
  // while "1;1;20;" gives four values ending in -1 and is refused.
  for (std::size_t at = 0; at <= raster.size();) {
    const std::size_t end = std::min(raster.find(';', at), raster.size());
    values.push_back(Number(raster.substr(at, end - at)));
    at = end + 1;
  }
  if (values.size() != 4 || values[2] <= 0 || values[3] <= 0)
    return Fail(error, "bad raster attributes");
  found.width = values[2];
  found.height = values[3];
  data.remove_prefix(rasterEnd);
  while (!data.empty()) {
    const char c = data.front();
    if (c == '#') {
      const std::size_t end = data.find_first_not_of("0123456789;", 1);
      std::vector<int> fields;
      const std::string_view text = data.substr(1, end - 1);
      for (std::size_t at = 0; at <= text.size();) {
        const std::size_t stop = std::min(text.find(';', at), text.size());
        fields.push_back(Number(text.substr(at, stop - at)));
        at = stop + 1;
      }
      // "#1;2;100;0;0" defines colour 1 in percent RGB; "#1" alone selects it and appends it to
      // used; any other form, or selecting an undefined colour, fails.
      if (fields.size() == 5 && fields[1] == 2) {
        found.palette[fields[0]] = {fields[2], fields[3], fields[4]};
      } else if (fields.size() == 1 && found.palette.contains(fields[0])) {
        found.used.push_back(fields[0]);
      } else {
        return Fail(error, "bad colour " + std::string(text));
      }
      // end is npos when the field runs to the end of the data.
      data.remove_prefix(std::min(end, data.size()));
    } else if (c == '!') {
      const std::size_t end = data.find_first_not_of("0123456789", 1);
      // A repeat needs at least one digit and then one sixel character, as in "!12~".
      if (end == 1 || end == std::string_view::npos || data[end] < '?' || data[end] > '~')
        return Fail(error, "bad repeat");
      data.remove_prefix(end + 1);
    } else if ((c >= '?' && c <= '~') || c == '$' || c == '-') {
      data.remove_prefix(1);
    } else {
      return Fail(error, "stray byte " + std::to_string(static_cast<unsigned char>(c)));
    }
  }
  return found;
}

std::optional<ItermSequence> FindIterm(std::string_view bytes, std::size_t from,
                                       std::string* error) {
  ItermSequence found;
  found.start = bytes.find("\x1b]1337;File=", from);
  if (found.start == std::string_view::npos) return Fail(error, "no OSC 1337");
  const std::size_t bell = bytes.find('\a', found.start);
  if (bell == std::string_view::npos) return Fail(error, "unterminated");
  found.end = bell + 1;
  // 12 is the length of "ESC ] 1337;File="; only BEL ends the sequence.
  const std::string_view body = bytes.substr(found.start + 12, bell - found.start - 12);
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return Fail(error, "no payload");
  found.arguments = Keys(body.substr(0, colon), ';');
  const std::string_view payload = body.substr(colon + 1);
  if (!IsBase64(payload)) return Fail(error, "payload is not base64");
  found.payloadBytes = Base64Bytes(payload);
  return found;
}

}  // namespace testsupport
