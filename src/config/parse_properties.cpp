// The .properties reader: "key=value", "key: value" or "key value" per logical line, "#" and
// "!" comment lines, a trailing backslash joining the next line, and the escapes \t \n \r
// \f \\ \uXXXX (any other escaped character stands for itself, so keys may hold "=", ":"
// or blanks). All values are text.

#include <cstddef>
#include <optional>

#include "config/parsers.h"
#include "core/utf8.h"

namespace config::parse {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\f';
}

// Where each piece of a joined logical line came from, so an error names the physical line.
struct Segment {
  std::size_t offset;
  int line;
};

class LogicalLine {
 public:
  void Append(std::string_view text, int line) {
    segments_.push_back({text_.size(), line});
    text_ += text;
  }
  const std::string& Text() const { return text_; }
  int LineAt(std::size_t offset) const {
    int line = segments_.front().line;
    for (const Segment& s : segments_)
      if (s.offset <= offset) line = s.line;
    return line;
  }

 private:
  std::string text_;
  std::vector<Segment> segments_;
};

class Reader {
 public:
  explicit Reader(std::string_view content) : rest_(content) {
    if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
  }

  // The next physical line without its terminator (\n, \r\n or \r), or nothing at the end.
  std::optional<std::string_view> Next() {
    if (rest_.empty()) return std::nullopt;
    ++line_;
    auto end = rest_.find_first_of("\r\n");
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      rest_.remove_prefix(end + (rest_.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return line;
  }
  int Line() const { return line_; }

 private:
  std::string_view rest_;
  int line_ = 0;
};

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// An odd number of trailing backslashes: the last one joins the next line.
bool EndsWithContinuation(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

std::optional<char32_t> Hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  char32_t v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<char32_t>(d);
  }
  return v;
}

// Decodes the escapes of text[begin, end) of the logical line.
core::Result<std::string> Unescape(const LogicalLine& logical, std::size_t begin, std::size_t end) {
  const std::string& s = logical.Text();
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == end) break;  // a lone backslash at the very end of the file
    switch (s[i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        std::size_t at = i - 1;
        auto unit = end - i - 1 >= 4 ? Hex4(s, i + 1) : std::nullopt;
        if (!unit)
          return std::unexpected(LineError(logical.LineAt(at), "malformed \\uXXXX escape"));
        i += 4;
        char32_t cp = *unit;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A character beyond the first plane comes as a pair of escapes.
          std::optional<char32_t> low;
          if (end - i - 1 >= 6 && s[i + 1] == '\\' && s[i + 2] == 'u') low = Hex4(s, i + 3);
          if (!low || *low < 0xDC00 || *low > 0xDFFF)
            return std::unexpected(
                LineError(logical.LineAt(at), "unpaired surrogate in \\u escape"));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          i += 6;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return std::unexpected(LineError(logical.LineAt(at), "unpaired surrogate in \\u escape"));
        }
        core::AppendUtf8(out, cp);
        break;
      }
      default:
        out += s[i];
        break;
    }
  }
  return out;
}

}  // namespace

core::Result<Entries> Properties(std::string_view content) {
  Reader reader(content);
  Entries out;
  while (auto physical = reader.Next()) {
    std::string_view first = TrimLeft(*physical);
    if (first.empty() || first.front() == '#' || first.front() == '!') continue;

    LogicalLine logical;
    std::string_view piece = first;
    int line = reader.Line();
    while (EndsWithContinuation(piece)) {
      logical.Append(piece.substr(0, piece.size() - 1), line);
      auto next = reader.Next();
      if (!next) {
        piece = {};
        break;
      }
      piece = TrimLeft(*next);
      line = reader.Line();
    }
    logical.Append(piece, line);

    const std::string& s = logical.Text();
    std::size_t keyEnd = 0;
    while (keyEnd < s.size() && s[keyEnd] != '=' && s[keyEnd] != ':' && !IsBlank(s[keyEnd])) {
      keyEnd += s[keyEnd] == '\\' ? 2 : 1;
    }
    keyEnd = std::min(keyEnd, s.size());
    std::size_t valueBegin = keyEnd;
    while (valueBegin < s.size() && IsBlank(s[valueBegin])) ++valueBegin;
    if (valueBegin < s.size() && (s[valueBegin] == '=' || s[valueBegin] == ':')) {
      ++valueBegin;
      while (valueBegin < s.size() && IsBlank(s[valueBegin])) ++valueBegin;
    }

    auto key = Unescape(logical, 0, keyEnd);
    if (!key) return std::unexpected(key.error());
    auto value = Unescape(logical, valueBegin, s.size());
    if (!value) return std::unexpected(value.error());
    out.emplace_back(std::move(*key), Value{std::move(*value)});
  }
  return out;
}

}  // namespace config::parse
