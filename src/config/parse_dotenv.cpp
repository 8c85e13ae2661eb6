// The .env reader: "NAME=value" per line, an optional "export " before the name, "#"
// comment lines. Values in single quotes are literal; values in double quotes know the
// escapes \n \r \t \" \\ (any other backslash stays as written, as in Windows paths); both
// may span lines. Unquoted values end at the line's end or at a " #" comment and lose their
// surrounding blanks. All values are text.

#include <cstddef>

#include "config/parsers.h"

namespace config::parse {
namespace {

// '\r' counts as a blank so that files with CRLF line ends read like any other.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

class DotenvParser {
 public:
  explicit DotenvParser(std::string_view s) : s_(s) {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  core::Result<Entries> Parse() {
    Entries out;
    while (true) {
      SkipBlanks();
      if (AtEnd()) break;
      if (Peek() == '\n') {
        Advance();
        continue;
      }
      if (Peek() == '#') {
        SkipToLineEnd();
        continue;
      }
      auto entry = ParseEntry();
      if (!entry) return std::unexpected(entry.error());
      out.push_back(std::move(*entry));
    }
    return out;
  }

 private:
  core::Result<std::pair<std::string, Value>> ParseEntry() {
    if (s_.substr(i_).starts_with("export") && i_ + 6 < s_.size() && IsBlank(s_[i_ + 6])) {
      i_ += 6;
      SkipBlanks();
    }
    std::size_t nameBegin = i_;
    while (!AtEnd() && IsNameChar(Peek())) ++i_;
    std::string name(s_.substr(nameBegin, i_ - nameBegin));
    if (name.empty()) return std::unexpected(LineError(line_, "expected a name"));
    SkipBlanks();
    if (AtEnd() || Peek() != '=')
      return std::unexpected(LineError(line_, "expected '=' after " + name));
    ++i_;
    std::size_t afterEquals = i_;
    SkipBlanks();

    std::string value;
    if (!AtEnd() && (Peek() == '\'' || Peek() == '"')) {
      auto quoted = Peek() == '\'' ? SingleQuoted() : DoubleQuoted();
      if (!quoted) return std::unexpected(quoted.error());
      value = std::move(*quoted);
      SkipBlanks();
      if (!AtEnd() && Peek() == '#') SkipToLineEnd();
      if (!AtEnd() && Peek() != '\n')
        return std::unexpected(LineError(line_, "unexpected text after the closing quote"));
    } else {
      i_ = afterEquals;  // so that "NAME= # note" is seen as a comment
      value = Unquoted();
    }
    return std::pair{std::move(name), Value{std::move(value)}};
  }

  core::Result<std::string> SingleQuoted() {
    int startLine = line_;
    ++i_;
    std::string out;
    while (!AtEnd() && Peek() != '\'') out += Advance();
    if (AtEnd()) return std::unexpected(LineError(startLine, "unterminated quoted value"));
    ++i_;
    return out;
  }

  core::Result<std::string> DoubleQuoted() {
    int startLine = line_;
    ++i_;
    std::string out;
    while (!AtEnd() && Peek() != '"') {
      char c = Advance();
      if (c != '\\' || AtEnd()) {
        out += c;
        continue;
      }
      switch (Peek()) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        default:
          out += '\\';
          continue;  // the next character is read as itself
      }
      ++i_;
    }
    if (AtEnd()) return std::unexpected(LineError(startLine, "unterminated quoted value"));
    ++i_;
    return out;
  }

  // Up to the line's end or a "#" that follows a blank, without surrounding blanks.
  std::string Unquoted() {
    std::size_t begin = i_;
    while (!AtEnd() && Peek() != '\n') {
      if (Peek() == '#' && i_ > begin && IsBlank(s_[i_ - 1])) break;
      ++i_;
    }
    std::string_view text = s_.substr(begin, i_ - begin);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    SkipToLineEnd();
    return std::string(text);
  }

  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek() const { return s_[i_]; }
  char Advance() {
    char c = s_[i_++];
    if (c == '\n') ++line_;
    return c;
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Peek())) ++i_;
  }
  void SkipToLineEnd() {
    while (!AtEnd() && Peek() != '\n') ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

core::Result<Entries> Dotenv(std::string_view content) {
  return DotenvParser(content).Parse();
}

}  // namespace config::parse
