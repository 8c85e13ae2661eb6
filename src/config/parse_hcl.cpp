// The .hcl / .tfvars reader, for the part of the syntax a settings file uses:
//
//   name = "text"            strings with the escapes \n \r \t \" \\ \uXXXX \UXXXXXXXX
//   port = 6600              integers and floating-point numbers, true, false, null
//   keys = [a, "b", 1]       lists, which may span lines and end with a comma
//   mpd { port = 6600 }      blocks, with optional labels: mpd "home" { ... } gives
//                            mpd.home.port; object values { a = 1 } flatten the same way
//   # ..., // ..., /* ... */ comments
//
// Bare words in lists are taken as text, so key lists may be written unquoted. Expressions,
// variables, functions and heredocs are not settings and are rejected.

#include <charconv>
#include <cstddef>
#include <unordered_set>

#include "config/parsers.h"
#include "core/utf8.h"

namespace config::parse {
namespace {

// Bounds recursion through Body, Object, Expression and ListValue: each nested block, object or
// list passes depth + 1, and going past 64 is reported as an error instead of recursing without
// limit.
constexpr int kMaxDepth = 64;

// Newline is a token of its own because the grammar is line-based: Body demands that each setting
// ends at a newline, the end of the file or a block's "}". End is returned again on every later
// call, so reading past the end is harmless.
enum class Kind {
  Ident,
  String,
  Number,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  Comma,
  Assign,
  Colon,
  Newline,
  End
};

// The line is where the token begins and is what every error message names; for the Newline made
// by a multi-line block comment, it is the line the comment opened on.
struct Token {
  Kind kind = Kind::End;
  std::string text;  // identifier, decoded string, or the number as written
  int line = 1;
};

// Supplies the "found ..." half of Expected's messages; only identifiers show their own text,
// while strings and numbers are named by kind.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Kind::Ident:
      return "'" + t.text + "'";
    case Kind::String:
      return "a string";
    case Kind::Number:
      return "a number";
    case Kind::LBrace:
      return "'{'";
    case Kind::RBrace:
      return "'}'";
    case Kind::LBracket:
      return "'['";
    case Kind::RBracket:
      return "']'";
    case Kind::Comma:
      return "','";
    case Kind::Assign:
      return "'='";
    case Kind::Colon:
      return "':'";
    case Kind::Newline:
      return "the end of the line";
    case Kind::End:
      return "the end of the file";
  }
  return "?";
}

bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// '-' may follow the first character, so "log-level" is one identifier; a leading digit or '-'
// never starts one, which leaves "-5" to Number.
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c) || c == '-';
}

// -1 marks a character that is not hex, which String turns into a malformed-escape error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  core::Result<Token> Next() {
    bool crossedLine = false;
    int startLine = line_;
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '#' || (c == '/' && Ahead(1) == '/')) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '/' && Ahead(1) == '*') {
        // An unterminated comment is reported at the line where it opened, not at the end of the
        // file.
        int commentLine = line_;
        i_ += 2;
        while (i_ < s_.size() && !(s_[i_] == '*' && Ahead(1) == '/')) {
          if (s_[i_] == '\n') {
            ++line_;
            crossedLine = true;
          }
          ++i_;
        }
        if (i_ >= s_.size()) return std::unexpected(LineError(commentLine, "unterminated comment"));
        i_ += 2;
      } else {
        break;
      }
    }
    // A comment that spans lines ends the line it started on.
    if (crossedLine) return Token{Kind::Newline, {}, startLine};
    if (i_ >= s_.size()) return Token{Kind::End, {}, line_};

    char c = s_[i_];
    int line = line_;
    // The line is captured before the character is consumed. For '\n', line_ moves on but the
    // Newline token keeps the line that just ended, which is what "found the end of the line"
    // should name.
    auto single = [&](Kind kind) {
      ++i_;
      return Token{kind, {}, line};
    };
    switch (c) {
      case '\n':
        ++line_;
        return single(Kind::Newline);
      case '{':
        return single(Kind::LBrace);
      case '}':
        return single(Kind::RBrace);
      case '[':
        return single(Kind::LBracket);
      case ']':
        return single(Kind::RBracket);
      case ',':
        return single(Kind::Comma);
      case '=':
        return single(Kind::Assign);
      case ':':
        return single(Kind::Colon);
      case '"':
        return String();
      default:
        break;
    }
    // A '-' starts a number only when a digit follows; otherwise it falls through to the
    // unexpected-character error below.
    if (IsDigit(c) || (c == '-' && IsDigit(Ahead(1)))) return Number();
    if (IsIdentStart(c)) {
      std::size_t begin = i_;
      while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
      return Token{Kind::Ident, std::string(s_.substr(begin, i_ - begin)), line};
    }
    // Two '<' in a row get their own message; any other stray character is named as it is.
    std::string what = c == '<' && Ahead(1) == '<'
                           ? "heredocs are not supported"
                           : "unexpected character '" + std::string(1, c) + "'";
    return std::unexpected(LineError(line, what));
  }

 private:
  // Returns '\0' past the end, so a lookahead never reads beyond the input; '\0' equals none of
  // the characters it is compared with.
  char Ahead(std::size_t n) const { return i_ + n < s_.size() ? s_[i_ + n] : '\0'; }

  // A string must close on the line it opened on: a raw newline gives "unterminated string".
  // Escapes are decoded here, so the token text is the final value, and an unknown escape is an
  // error.
  core::Result<Token> String() {
    int line = line_;
    ++i_;
    std::string out;
    while (true) {
      if (i_ >= s_.size() || s_[i_] == '\n')
        return std::unexpected(LineError(line, "unterminated string"));
      char c = s_[i_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::unexpected(LineError(line, "unterminated string"));
      char e = s_[i_++];
      switch (e) {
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
        case 'u':
        case 'U': {
          std::size_t digits = e == 'u' ? 4 : 8;
          char32_t cp = 0;
          for (std::size_t k = 0; k < digits; ++k) {
            int d = i_ < s_.size() ? HexDigit(s_[i_]) : -1;
            if (d < 0)
              return std::unexpected(
                  LineError(line, "malformed \\" + std::string(1, e) + " escape"));
            cp = cp * 16 + static_cast<char32_t>(d);
            ++i_;
          }
          // Surrogate halves and values above 0x10FFFF are not characters; eight hex digits could
          // spell up to 0xFFFFFFFF.
          if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return std::unexpected(LineError(line, "escape names no character"));
          core::AppendUtf8(out, cp);
          break;
        }
        default:
          return std::unexpected(LineError(line, "unknown escape \\" + std::string(1, e)));
      }
    }
    return Token{Kind::String, std::move(out), line};
  }

  // Accepts an optional '-', digits, an optional '.' with digits, and an optional exponent with
  // its own digits, keeping the text as written. A number directly followed by an identifier
  // character or a '.' is an error rather than two tokens, so "6600abc", "1.2.3" and "1." are all
  // rejected.
  core::Result<Token> Number() {
    std::size_t begin = i_;
    if (s_[i_] == '-') ++i_;
    while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (i_ >= s_.size() || !IsDigit(s_[i_]))
        return std::unexpected(LineError(line_, "malformed number"));
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !IsDigit(s_[i_]))
        return std::unexpected(LineError(line_, "malformed number"));
      while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (IsIdentChar(s_[i_]) || s_[i_] == '.'))
      return std::unexpected(LineError(line_, "malformed number"));
    return Token{Kind::Number, std::string(s_.substr(begin, i_ - begin)), line_};
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

// Tries int64 first and accepts it only if the whole text was read. "6600" gives the integer 6600,
// while "1.5" or "1e3" stops early at '.' or 'e' and goes to the double path.
// "9223372036854775808" is out of int64 range, so it also becomes a double.
Value NumberValue(const std::string& text) {
  std::int64_t i = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
  if (ec == std::errc() && end == text.data() + text.size()) return Value{i};
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);  // the lexer checked the form
  return Value{d};
}

// Recursive descent with one token of lookahead in tok_: each routine starts with tok_ on its
// first token and leaves tok_ on the token after what it read. Settings go to out_ under full
// dotted names. Repeating a block merges it with the earlier one, but a name reached twice, such
// as mpd.port in two mpd blocks, fails in Add.
class Parser {
 public:
  explicit Parser(std::string_view content) : lexer_(content) {}

  // tok_ must be primed before Body reads it. The top level is a Body with no prefix and not in a
  // block, so the end of the file ends it and a stray "}" is an error.
  core::Result<Entries> Parse() {
    if (auto r = Advance(); !r) return std::unexpected(r.error());
    if (auto r = Body("", 0, false); !r) return std::unexpected(r.error());
    return std::move(out_);
  }

 private:
  using Status = core::Result<void>;

  Status Advance() {
    auto t = lexer_.Next();
    if (!t) return std::unexpected(t.error());
    tok_ = std::move(*t);
    return {};
  }

  Status SkipNewlines() {
    while (tok_.kind == Kind::Newline)
      if (auto r = Advance(); !r) return r;
    return {};
  }

  // Always fails; as a Status it can be returned directly from Status routines, and the others
  // pass on its error().
  Status Expected(std::string_view what) {
    return std::unexpected(
        LineError(tok_.line, "expected " + std::string(what) + ", found " + Describe(tok_)));
  }

  static std::string Join(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "." + name;
  }

  // line is where the setting's name stood, so a duplicate is reported there and not at its value.
  Status Add(std::string key, Value value, int line) {
    if (!seen_.insert(key).second)
      return std::unexpected(LineError(line, "duplicate setting " + key));
    out_.emplace_back(std::move(key), std::move(value));
    return {};
  }

  // Attributes and blocks up to the end of the file, or up to the "}" closing a block.
  Status Body(const std::string& prefix, int depth, bool inBlock) {
    if (depth > kMaxDepth) return std::unexpected(LineError(tok_.line, "nesting too deep"));
    while (true) {
      if (auto r = SkipNewlines(); !r) return r;
      // Reaching the end inside a block means its "}" is missing.
      if (tok_.kind == Kind::End) return inBlock ? Expected("'}'") : Status{};
      if (tok_.kind == Kind::RBrace) {
        if (!inBlock) return Expected("a setting");
        // Consumes the "}" so that the caller's end-of-line check sees what follows the block.
        return Advance();
      }
      if (tok_.kind != Kind::Ident) return Expected("a setting");
      std::string name = Join(prefix, tok_.text);
      int line = tok_.line;
      if (auto r = Advance(); !r) return r;

      if (tok_.kind == Kind::Assign) {
        if (auto r = Advance(); !r) return r;
        if (tok_.kind == Kind::LBrace) {
          // An object value is flattened straight into out_, so "mpd = { port = 1 }" gives
          // mpd.port exactly as the block form does.
          if (auto r = Object(name, depth + 1, out_); !r) return r;
        } else {
          auto value = Expression(depth + 1);
          if (!value) return std::unexpected(value.error());
          if (auto r = Add(std::move(name), std::move(*value), line); !r) return r;
        }
      } else {
        // Each label, quoted or bare, adds one name component: mpd "home" { port = 1 } gives
        // mpd.home.port.
        while (tok_.kind == Kind::String || tok_.kind == Kind::Ident) {
          name = Join(name, tok_.text);
          if (auto r = Advance(); !r) return r;
        }
        if (tok_.kind != Kind::LBrace) return Expected("'=' or '{'");
        if (auto r = Advance(); !r) return r;
        if (auto r = Body(name, depth + 1, true); !r) return r;
      }
      // One setting per line; a block's last one may share the line with its "}".
      if (tok_.kind == Kind::Newline || tok_.kind == Kind::End) continue;
      // The "}" is left for the loop's next pass, which closes the block.
      if (tok_.kind == Kind::RBrace && inBlock) continue;
      return Expected("the end of the line");
    }
  }

  // "{ a = 1, b = [..] }" at tok_ == "{": its entries flattened under `prefix`.
  Status Object(const std::string& prefix, int depth, Entries& into) {
    // Entries may be separated by commas or newlines, and a trailing comma is allowed because the
    // loop checks for "}" again after skipping newlines.
    if (depth > kMaxDepth) return std::unexpected(LineError(tok_.line, "nesting too deep"));
    if (auto r = Advance(); !r) return r;
    while (true) {
      if (auto r = SkipNewlines(); !r) return r;
      if (tok_.kind == Kind::RBrace) return Advance();
      if (tok_.kind != Kind::Ident && tok_.kind != Kind::String) return Expected("a name or '}'");
      std::string name = Join(prefix, tok_.text);
      int line = tok_.line;
      if (auto r = Advance(); !r) return r;
      // Object entries may also be written "name: value".
      if (tok_.kind != Kind::Assign && tok_.kind != Kind::Colon) return Expected("'='");
      if (auto r = Advance(); !r) return r;
      if (tok_.kind == Kind::LBrace) {
        if (auto r = Object(name, depth + 1, into); !r) return r;
      } else {
        auto value = Expression(depth + 1);
        if (!value) return std::unexpected(value.error());
        // Values land only when flattening into out_. Under a throwaway list (an object inside a
        // list), nested objects pass the same list along, so the whole object is checked for
        // syntax, its values are dropped, and none of its names reach seen_.
        if (&into == &out_) {
          if (auto r = Add(std::move(name), std::move(*value), line); !r) return r;
        }
      }
      // Only one separator is consumed here; any further blank lines are skipped at the top of the
      // loop.
      if (tok_.kind == Kind::Comma || tok_.kind == Kind::Newline) {
        if (auto r = Advance(); !r) return r;
      } else if (tok_.kind != Kind::RBrace) {
        return Expected("',' or '}'");
      }
    }
  }

  // A value at tok_; leaves tok_ on what follows it.
  core::Result<Value> Expression(int depth) {
    if (depth > kMaxDepth) return std::unexpected(LineError(tok_.line, "nesting too deep"));
    Value value;
    switch (tok_.kind) {
      case Kind::String:
        value = Value{tok_.text};
        break;
      case Kind::Number:
        value = NumberValue(tok_.text);
        break;
      case Kind::Ident:
        // Outside lists, the only bare words accepted as values are true, false and null, and null
        // reads as empty text.
        if (tok_.text == "true" || tok_.text == "false") {
          value = Value{tok_.text == "true"};
        } else if (tok_.text == "null") {
          value = Value{std::string()};
        } else {
          return std::unexpected(
              LineError(tok_.line, "unknown value " + tok_.text + " (quote text)"));
        }
        break;
      case Kind::LBracket:
        // ListValue consumes its own closing "]", so this case returns without the Advance below.
        return ListValue(depth);
      case Kind::LBrace: {
        // An object inside a list has no flat name; like the other formats, it reads as
        // empty text.
        Entries ignored;
        if (auto r = Object("", depth + 1, ignored); !r) return std::unexpected(r.error());
        return Value{std::string()};
      }
      default: {
        auto r = Expected("a value");
        return std::unexpected(r.error());
      }
    }
    // Consumes the single token of a string, number or word value, leaving tok_ on what follows
    // it.
    if (auto r = Advance(); !r) return std::unexpected(r.error());
    return value;
  }

  // Newlines are skipped before each item and before each separator, so a list may span lines, and
  // a trailing comma is accepted because "]" is checked first. Bare words other than true, false
  // and null become text: [a, "b", 1] gives "a", "b" and the integer 1.
  core::Result<Value> ListValue(int depth) {
    List list;
    if (auto r = Advance(); !r) return std::unexpected(r.error());
    while (true) {
      if (auto r = SkipNewlines(); !r) return std::unexpected(r.error());
      if (tok_.kind == Kind::RBracket) break;
      core::Result<Value> item;
      if (tok_.kind == Kind::Ident && tok_.text != "true" && tok_.text != "false" &&
          tok_.text != "null") {
        item = Value{tok_.text};  // a bare key name such as SPACE
        if (auto r = Advance(); !r) return std::unexpected(r.error());
      } else {
        item = Expression(depth + 1);
        if (!item) return item;
      }
      list.push_back(std::move(*item));
      if (auto r = SkipNewlines(); !r) return std::unexpected(r.error());
      if (tok_.kind == Kind::Comma) {
        if (auto r = Advance(); !r) return std::unexpected(r.error());
      } else if (tok_.kind != Kind::RBracket) {
        auto r = Expected("',' or ']'");
        return std::unexpected(r.error());
      }
    }
    if (auto r = Advance(); !r) return std::unexpected(r.error());
    return Value{std::move(list)};
  }

  Lexer lexer_;
  Token tok_;
  Entries out_;
  // Holds the full dotted names already added, from blocks, attributes and objects alike.
  std::unordered_set<std::string> seen_;
};

}  // namespace

// Each call builds a fresh Parser, so no state carries over from one file to the next.
core::Result<Entries> Hcl(std::string_view content) {
  return Parser(content).Parse();
}

}  // namespace config::parse
