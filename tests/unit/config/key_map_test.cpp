// The key tables, the key names of the configuration file and the bindings it adds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/key_map.h"
#include "test_files.h"

namespace {

using config::GetAsciiValue;
using config::KEY_MAP;
using config_test::ScopedEnv;
using config_test::TempDir;

TEST(KeyTables, BuiltInBindingsAndNames) {
  // Builds SPECIAL_KEYS and KEY_MAP; both sizes are fixed counts, so adding a built-in binding
  // means updating these tests.
  config::BuildKeyTables();
  EXPECT_EQ(config::SPECIAL_KEYS.size(), 19u);
  EXPECT_EQ(KEY_MAP.size(), 35u);
  // Codes are given both as numbers and as character literals; 108 is 'l', and 'l' and 13 (Enter)
  // both open the selected entry.
  const std::pair<std::int32_t, const char*> someBindings[] = {
      {108, "showChildrenContent"}, {78, "previousSong"},
      {45, "decreaseVolume"},       {61, "increaseVolume"},
      {51, "navigateToMostPlayed"}, {63, "FocusSearch"},
      {47, "FocusBuffSearch"},      {100, "deleteSongFromPlaylist"},
      {'f', "seekForward"},         {'b', "seekBackward"},
      {'C', "toggleConsume"},       {'y', "toggleSingle"},
      {'x', "toggleCrossfade"},     {13, "showChildrenContent"},
      {'o', "jumpToPlaying"},       {'K', "moveSongUp"},
      {'J', "moveSongDown"},        {'i', "showSongInfo"},
      {'5', "navigateToPlaylists"}, {'S', "saveQueue"},
      {'R', "renamePlaylist"},      {config::kF1Code, "showHelp"}};
  // at() throws on a missing code, which gtest reports as a failure of this test.
  for (auto [code, command] : someBindings) EXPECT_EQ(KEY_MAP.at(code), command) << code;
}

TEST(KeyTables, GetAsciiValue) {
  config::BuildKeyTables();
  struct Case {
    const char* name;
    std::int32_t code;  // when found
    const char* error;  // otherwise
  };
  // A single character is looked up as a letter or a named key. If neither, the error is "Not
  // Found in the range", even for multibyte UTF-8 such as "é". Empty or longer names must match a
  // named key exactly and otherwise give "Not Found", so "enter" and "Space" fail where "ENTER"
  // and "SPACE" succeed.
  const Case cases[] = {
      {"a", 97, nullptr},
      {"Z", 90, nullptr},
      {"P", 80, nullptr},
      {"TAB", 9, nullptr},
      {"RETURN", 13, nullptr},
      {"ENTER", 13, nullptr},
      {"F1", config::kF1Code, nullptr},
      {"SPACE", 32, nullptr},
      {"[", 91, nullptr},
      {"}", 125, nullptr},
      {"?", 63, nullptr},
      {"\"", 34, nullptr},
      {"'", 39, nullptr},
      {":", 58, nullptr},
      // One character that is neither a letter nor a named key.
      {"+", -1, "Not Found in the range"},
      {"-", -1, "Not Found in the range"},
      {"=", -1, "Not Found in the range"},
      {"1", -1, "Not Found in the range"},
      {" ", -1, "Not Found in the range"},
      {"é", -1, "Not Found in the range"},  // two bytes, one character
      {"♫", -1, "Not Found in the range"},  // three bytes
      {"🎵", -1, "Not Found in the range"},  // four bytes
      // Empty or longer names must be named keys, spelt exactly.
      {"", -1, "Not Found"},
      {"enter", -1, "Not Found"},
      {"Space", -1, "Not Found"},
      {"ab", -1, "Not Found"},
      {"ESC", -1, "Not Found"},
      {"é!", -1, "Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = GetAsciiValue(c.name);
    if (c.error) {
      ASSERT_FALSE(code);
      EXPECT_EQ(code.error().message, c.error);
    } else {
      ASSERT_TRUE(code) << code.error().message;
      EXPECT_EQ(*code, c.code);
    }
  }
}

// Init and ReadConfig with a given configuration file, then GenerateKeyMap over the 21
// commands.
class GenerateKeyMap : public testing::Test {
 protected:
  // An empty mpd.conf is enough for Init. No output from ReadConfig means the configuration file
  // was found and read. GenerateKeyMap must come after ReadConfig, because it takes its bindings
  // from the values just read.
  void Load(const char* fileName, const char* content) {
    home_.Write(".config/mpd/mpd.conf", "");
    home_.Write(std::string(".config/nalvo/") + fileName, content);
    ASSERT_TRUE(config::Init());
    testing::internal::CaptureStdout();
    config::ReadConfig();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    config::GenerateKeyMap(kCommands);
  }

  // Returns "" for an unbound code, so the tests can check that a key stayed unbound.
  static std::string Bound(std::int32_t code) {
    auto it = KEY_MAP.find(code);
    return it == KEY_MAP.end() ? "" : it->second;
  }

  // Only these command names are looked up in the configuration; a binding under any other key is
  // not applied here.
  inline static const std::vector<std::string> kCommands = {"showChildrenContent",
                                                            "togglePlayBack",
                                                            "showParentContent",
                                                            "nextSong",
                                                            "clearPlaylist",
                                                            "previousSong",
                                                            "addToPlaylist",
                                                            "toggleRandom",
                                                            "toggleRepeat",
                                                            "decreaseVolume",
                                                            "increaseVolume",
                                                            "navigateToFiles",
                                                            "navigateToPlaylist",
                                                            "navigateToMostPlayed",
                                                            "navigateToSearch",
                                                            "quit",
                                                            "stop",
                                                            "updateDB",
                                                            "deleteSongFromPlaylist",
                                                            "FocusSearch",
                                                            "FocusBuffSearch"};

  TempDir home_;
  ScopedEnv homeEnv_{"HOME", home_.Path().string()};
};

TEST_F(GenerateKeyMap, AddsToTheBuiltInBindings) {
  Load("config.toml", "togglePlayBack = [\"SPACE\", \"P\"]\n");
  EXPECT_EQ(Bound(' '), "togglePlayBack");
  EXPECT_EQ(Bound('P'), "togglePlayBack");
  EXPECT_EQ(Bound('p'), "togglePlayBack");
  // Exactly two entries are added, so the built-in 'p' keeps its binding alongside Space and P.
  EXPECT_EQ(KEY_MAP.size(), config::BUILT_IN_KEYS.size() + 2);
}

TEST_F(GenerateKeyMap, ABuiltInKeyMovesToTheConfiguredCommand) {
  Load("config.yaml", "quit: [x]\nstop: [q]\ntogglePlayBack: [ENTER]\n");
  // Enter (13) leaves showChildrenContent for togglePlayBack while 'l' keeps the old command. The
  // built-in 's' still stops alongside the configured 'q'.
  EXPECT_EQ(Bound(13), "togglePlayBack");
  EXPECT_EQ(Bound('l'), "showChildrenContent");
  EXPECT_EQ(Bound('x'), "quit");
  EXPECT_EQ(Bound('q'), "stop");
  EXPECT_EQ(Bound('s'), "stop");
}

// Unknown names are skipped without a word; the rest of the list still applies.
TEST_F(GenerateKeyMap, UnresolvedNamesAreSkipped) {
  Load("config.toml",
       "increaseVolume = [\"+\", \"I\"]\nFocusSearch = [\"enter\"]\ntoggleRepeat = [\"é\", "
       "\"R\"]\n");
  // "+" cannot be resolved and is dropped; "I" from the same list still binds. The built-in '='
  // (61) keeps increaseVolume.
  EXPECT_EQ(Bound('+'), "");
  EXPECT_EQ(Bound('I'), "increaseVolume");
  EXPECT_EQ(Bound('='), "increaseVolume");
  EXPECT_EQ(Bound(13), "showChildrenContent");  // built in
  EXPECT_EQ(Bound('R'), "toggleRepeat");
  // "é" is dropped as well, so 0xE9 stays unbound.
  EXPECT_EQ(Bound(0xE9), "");
}

TEST_F(GenerateKeyMap, NamesFromBlankSeparatedText) {
  // The INI value is one string; split at blanks it gives the names j and k, and the built-in 'n'
  // stays.
  Load("config.ini", "nextSong = j k\n");
  EXPECT_EQ(Bound('j'), "nextSong");
  EXPECT_EQ(Bound('k'), "nextSong");
  EXPECT_EQ(Bound('n'), "nextSong");
}

// Command names are configuration keys and match without regard to case.
TEST_F(GenerateKeyMap, CommandNamesIgnoreCaseAndTabBinds) {
  // The JSON key is in capitals and its value is a single string, not a list; "TAB" resolves to
  // code 9.
  Load("config.json", "{\"TOGGLERANDOM\": \"TAB\"}");
  EXPECT_EQ(Bound(9), "toggleRandom");
  EXPECT_EQ(Bound('z'), "toggleRandom");
}

}  // namespace
