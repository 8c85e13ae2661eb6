// Every format, read from a real file through the store: the same settings written in each,
// a malformed file of each, and the finer points of the hand-written readers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/parsers.h"
#include "config/store.h"
#include "test_files.h"

namespace {

using config::Store;
using config::Value;
using config_test::TempDir;
using Names = std::vector<std::string>;

// The fixture root is supplied to the build as a macro. It holds one folder per format, each with
// a file named config plus that format's extension.
const std::filesystem::path kFixtures = NALVO_CONFIG_FIXTURES;

// Reads the whole file in binary mode, so line endings and any byte-order mark reach the copy
// unchanged.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each fixture writes the same settings in its own format: a port (as a number where the
// format has numbers), a key in capitals, a list of key names, a float, a nested "mpd.host"
// and an explicitly empty value.
void ExpectFixtureSettings(const Store& store) {
  // The same port reads as the string "6600" and as the integer 6600. Lookups below mix lower case
  // and capitals.
  EXPECT_EQ(store.GetString("MPD_PORT"), "6600");
  EXPECT_EQ(store.GetInt("MPD_PORT"), 6600);
  EXPECT_EQ(store.GetString("network_address"), "music.local");
  EXPECT_EQ(store.GetStringList("TOGGLEPLAYBACK"), (Names{"SPACE", "P"}));
  EXPECT_DOUBLE_EQ(store.GetFloat("IMAGE_WIDTH_EXTRA_X"), 2.5);
  // The nested host under mpd is found under a dotted key.
  EXPECT_EQ(store.GetString("MPD.HOST"), "h");
  // Set to "" in the file: wins over the default.
  EXPECT_EQ(store.GetString("LASTFM_API_KEY"), "");
  // Untouched by the file: the default shows through.
  EXPECT_EQ(store.GetString("NETWORK_TYPE"), "tcp");
}

// Each default tests one outcome. MPD_PORT's 1 must be replaced by the file. LASTFM_API_KEY's
// "from-default" must give way to the file's empty value. NETWORK_TYPE must show through.
Store WithDefaults() {
  Store store;
  store.SetDefault("LASTFM_API_KEY", Value{std::string("from-default")});
  store.SetDefault("NETWORK_TYPE", Value{std::string("tcp")});
  store.SetDefault("MPD_PORT", Value{std::int64_t{1}});
  return store;
}

struct Fixture {
  const char* folder;
  const char* extension;
};

constexpr Fixture kFixtureFiles[] = {
    {"json", "json"}, {"toml", "toml"},     {"yaml", "yaml"}, {"properties", "properties"},
    {"hcl", "hcl"},   {"dotenv", "dotenv"}, {"ini", "ini"}};

TEST(Formats, EachFixtureFileGivesTheSameSettings) {
  for (const auto& f : kFixtureFiles) {
    SCOPED_TRACE(f.folder);
    Store store = WithDefaults();
    // ReadFile looks in the folder for a file named config with one of the known extensions.
    auto read = store.ReadFile(kFixtures / f.folder, "config");
    ASSERT_TRUE(read) << read.error().message;
    ExpectFixtureSettings(store);
  }
}

// The other extensions name the same formats.
TEST(Formats, AliasExtensionsReadAsTheirFormat) {
  const std::pair<const char*, Fixture> aliases[] = {{"yml", {"yaml", "yaml"}},
                                                     {"props", {"properties", "properties"}},
                                                     {"prop", {"properties", "properties"}},
                                                     {"tfvars", {"hcl", "hcl"}},
                                                     {"env", {"dotenv", "dotenv"}}};
  for (const auto& [alias, source] : aliases) {
    SCOPED_TRACE(alias);
    TempDir dir;
    // Copies a fixture under the alias name into a fresh folder, so the alias file is the only
    // candidate there.
    dir.Write(std::string("config.") + alias,
              Slurp(kFixtures / source.folder / (std::string("config.") + source.extension)));
    Store store = WithDefaults();
    auto read = store.ReadFile(dir.Path(), "config");
    ASSERT_TRUE(read) << read.error().message;
    ExpectFixtureSettings(store);
  }
}

struct Malformed {
  const char* extension;
  const char* content;
  const char* errorPart;  // what the error must mention
};

TEST(Formats, MalformedFileFailsAndKeepsOnlyTheDefaults) {
  const Malformed cases[] = {
      {"json", "{\"mpd_port\": 6600,\n\"x\": }", "line 2"},
      {"json", "[1, 2]", "top level"},
      {"toml", "mpd_port = 6600\nnetwork_address = \"unterminated\n", "line 2"},
      {"yaml", "mpd_port: 6600\nlist: [a, b\n", "line"},
      {"yaml", "- just\n- a list\n", "top level"},
      {"properties", "mpd_port=6600\nname=caf\\u00g9\n", "line 2"},
      {"properties", "a=\\uD83D alone\n", "line 1"},
      {"hcl", "mpd_port = 6600\nkeys = [a, b\nother = 1\n", "line 3"},
      {"hcl", "mpd_port 6600\n", "line 1"},
      {"hcl", "a = 1\n/* never closed\n", "line 2"},
      {"hcl", "a = \"x\\q\"\n", "unknown escape"},
      {"hcl", "a = 1\na = 2\n", "duplicate"},
      {"hcl", "a = 1 b = 2\n", "line 1"},
      {"hcl", "blk {\n a = 1\n", "'}'"},
      {"tfvars", "a = variable\n", "line 1"},
      {"dotenv", "MPD_PORT=6600\nNETWORK_ADDRESS\n", "line 2"},
      {"dotenv", "A=1\nB=\"open\nC=2\n", "line 2"},
      {"dotenv", "A='x' trailing\n", "line 1"},
      {"env", "A=1\n=2\n", "line 2"},
      {"ini", "mpd_port = 6600\nno equals sign here\n", "line 2"},
      {"ini", "[section\nkey = 1\n", "line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + ": " + c.content);
    TempDir dir;
    dir.Write(std::string("config.") + c.extension, c.content);
    Store store;
    // The default is a string here, so a port read before the fault would show up as a changed
    // value.
    store.SetDefault("MPD_PORT", Value{std::string("1")});
    auto read = store.ReadFile(dir.Path(), "config");
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find(c.errorPart), std::string::npos) << read.error().message;
    // Nothing of the file before its fault survives.
    EXPECT_EQ(store.GetString("MPD_PORT"), "1");
    // Several HCL cases assign a on an earlier line than their fault, so a store without a shows
    // the whole file was discarded.
    EXPECT_FALSE(store.IsSet("a"));
  }
}

// Parsed entries of one file, as "key=value" with lists as "[a|b]".
std::string Show(const config::parse::Entries& entries) {
  std::string out;
  for (const auto& [key, value] : entries) {
    if (!out.empty()) out += "; ";
    out += key + "=";
    // The value's data is a variant; a List is shown item by item, anything else through AsString.
    if (std::holds_alternative<config::List>(value.data)) {
      out += "[";
      bool first = true;
      for (const auto& item : value.AsStringList()) {
        out += (first ? "" : "|") + item;
        first = false;
      }
      out += "]";
    } else {
      out += value.AsString();
    }
  }
  return out;
}

struct Parsed {
  const char* content;
  const char* entries;
};

// The ASSERT leaves ExpectParses on the first parse failure, so later cases in the same list are
// not run.
template <typename Parse>
void ExpectParses(Parse parse, std::initializer_list<Parsed> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto entries = parse(c.content);
    ASSERT_TRUE(entries) << entries.error().message;
    EXPECT_EQ(Show(*entries), c.entries);
  }
}

TEST(Formats, PropertiesSyntax) {
  ExpectParses(config::parse::Properties,
               {
                   {"a=1\nb: 2\nc 3\nd\t=\t4", "a=1; b=2; c=3; d=4"},
                   {"# comment\n! comment\n\n   \nkey=value", "key=value"},
                   {"key = value with  inner  blanks  ", "key=value with  inner  blanks  "},
                   {"empty=\nbare", "empty=; bare="},
                   {"a\\=b\\:c\\ d = x", "a=b:c d=x"},
                   {"tab=\\t|\\n|\\\\|\\q", "tab=\t|\n|\\|q"},
                   {"u=caf\\u00e9 \\u266B \\uD83C\\uDFB5", "u=café ♫ 🎵"},
                   {"list = one \\\n    two \\\n\tthree", "list=one two three"},
                   {"even=ends in a backslash \\\\\nnext=1", "even=ends in a backslash \\; next=1"},
                   {"crlf=1\r\nmac=2\rlast=3", "crlf=1; mac=2; last=3"},
                   {"\xEF\xBB\xBF"
                    "bom=1",
                    "bom=1"},
                   {"cont=a\\\n# not a comment", "cont=a# not a comment"},
                   {"dup=1\ndup=2", "dup=1; dup=2"},
               });
}

TEST(Formats, DotenvSyntax) {
  // Cases covered: export is dropped as a prefix but is a key on its own. " #" starts a note while
  // "#fff" straight after "=" does not. Single quotes keep everything literally. Double quotes
  // decode \\n, \\" and \\\\, keep other backslashes, and may span lines.
  ExpectParses(config::parse::Dotenv,
               {
                   {"A=1\nexport B=2\n  C = 3  ", "A=1; B=2; C=3"},
                   {"A=value # note\nB=#fff\nC= # only a note", "A=value; B=#fff; C="},
                   {"A='lit \\n $x # kept'", "A=lit \\n $x # kept"},
                   {"A=\"x\\ny\\\"z\\\\\" # note", "A=x\ny\"z\\"},
                   {"A=\"C:\\Users\"", "A=C:\\Users"},
                   {"A=\"two\nlines\"\nB=1", "A=two\nlines; B=1"},
                   {"export=1", "export=1"},
                   {"A=1\r\nB='2'\r\n", "A=1; B=2"},
                   {"# only comments\n\n", ""},
               });
}

TEST(Formats, HclSyntax) {
  ExpectParses(
      config::parse::Hcl,
      {
          {"a = \"x\"\nb = 12\nc = -1.5\nd = true\ne = null", "a=x; b=12; c=-1.5; d=true; e="},
          {"s = \"tab\\tq\\\"bs\\\\u\\u00e9\\U0001F3B5\"", "s=tab\tq\"bs\\ué🎵"},
          {"l = [a, \"b c\", 1, [2]]", "l=[a|b c|1|]"},
          {"l = [\n  x,\n  y,\n]\nm = []", "l=[x|y]; m=[]"},
          {"# one\n// two\n/* three\n four */ a = 1 // trailing", "a=1"},
          {"mpd {\n  port = 6600\n  inner { deep = 1 }\n}", "mpd.port=6600; mpd.inner.deep=1"},
          {"server \"home\" lan {\n host = \"h\"\n}", "server.home.lan.host=h"},
          {"o = { a = 1, b: \"2\"\n c = { d = 3 } }", "o.a=1; o.b=2; o.c.d=3"},
          {"big = 99999999999999999999", "big=1e+20"},
          {"x = 1 /* c */\n", "x=1"},
      });
}

}  // namespace
