// Module initialisation and ReadConfig against a private HOME: the directories, the
// defaults, mpd.conf's music directory and the user's configuration file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/key_map.h"
#include "test_files.h"

namespace {

using config_test::ScopedEnv;
using config_test::TempDir;

// The path is relative to HOME; the error texts below show Init looking for it there.
constexpr const char* kMpdConf = ".config/mpd/mpd.conf";

// A private HOME holding an mpd.conf, with XDG_CACHE_HOME unset.
class ConfigInit : public testing::Test {
 protected:
  // Every test starts with a valid mpd.conf because Init fails without one. The music directory
  // /srv/music is read back as "/srv/music/".
  ConfigInit() { home_.Write(kMpdConf, "music_directory \"/srv/music\"\n"); }

  std::string Home() const { return home_.Path().string(); }

  // Runs ReadConfig and returns what it wrote to standard output.
  static std::string ReadConfigOutput() {
    // ReadConfig reports an unreadable configuration file on standard output, so the text is
    // captured and compared.
    testing::internal::CaptureStdout();
    config::ReadConfig();
    return testing::internal::GetCapturedStdout();
  }

  // home_ is declared before homeEnv_ because members are initialised in declaration order and
  // homeEnv_ reads home_'s path.
  TempDir home_;
  ScopedEnv homeEnv_{"HOME", home_.Path().string()};
  // With XDG_CACHE_HOME unset, CACHE_DIR falls back to HOME plus "/.cache/", as
  // CacheDirFollowsXdgThenHome shows.
  ScopedEnv cacheEnv_{"XDG_CACHE_HOME", std::nullopt};
};

TEST_F(ConfigInit, BuildsTheDefaultsInOrder) {
  // Init also builds the key tables, since KEY_MAP has 35 entries afterwards.
  ASSERT_TRUE(config::Init());
  EXPECT_EQ(config::HOME_DIR, Home());
  std::vector<std::string> keys;
  // The expected list is not alphabetical, so this checks that defaults keeps its entries in the
  // order they were added.
  for (const auto& [key, value] : config::defaults) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "ADDITIONAL_PADDING_X", "ADDITIONAL_PADDING_Y", "IMAGE_WIDTH_EXTRA_X",
                      "IMAGE_WIDTH_EXTRA_Y", "NETWORK_TYPE", "NETWORK_ADDRESS", "MUSIC_DIRECTORY",
                      "DEFAULT_IMAGE_PATH", "CACHE_DIR", "LASTFM_API_URL", "MAX_REPLY_MIB",
                      "MPD_OUTPUT_BUFFER_KIB", "MOUSE", "CROSSFADE", "RECONNECT_SECONDS",
                      "COVER_ART_PROTOCOL", "LIBRARY_CACHE"}));
  EXPECT_EQ(config::KEY_MAP.size(), 35u);
}

// No configuration file at all: the message, and every lookup answers from the defaults.
TEST_F(ConfigInit, NoFileGivesTheMessageAndTheDefaults) {
  ASSERT_TRUE(config::Init());
  // Keys with no default, such as MPD_PORT, read as "" through GetString and as 0 through GetInt.
  EXPECT_EQ(ReadConfigOutput(), "Could Not Read Config file.\n");
  EXPECT_EQ(config::GetString("NETWORK_TYPE"), "tcp");
  EXPECT_EQ(config::GetString("NETWORK_ADDRESS"), "localhost");
  EXPECT_EQ(config::GetString("MPD_PORT"), "");
  EXPECT_EQ(config::GetInt("ADDITIONAL_PADDING_X"), 12);
  EXPECT_EQ(config::GetInt("ADDITIONAL_PADDING_Y"), 16);
  EXPECT_DOUBLE_EQ(config::GetFloat("IMAGE_WIDTH_EXTRA_X"), -1.5);
  EXPECT_DOUBLE_EQ(config::GetFloat("IMAGE_WIDTH_EXTRA_Y"), -3.75);
  // The trailing slash is added to the "/srv/music" written in mpd.conf.
  EXPECT_EQ(config::GetString("MUSIC_DIRECTORY"), "/srv/music/");
  EXPECT_EQ(config::GetString("DEFAULT_IMAGE_PATH"), "default.jpg");
  EXPECT_EQ(config::GetString("CACHE_DIR"), Home() + "/.cache/");
  EXPECT_EQ(config::GetString("GET_COVER_ART_FROM_LAST_FM"), "");
  EXPECT_EQ(config::GetInt("LASTFM_AUTO_CORRECT"), 0);
  EXPECT_EQ(config::GetInt("CROSSFADE"), 5);
  EXPECT_EQ(config::GetInt("RECONNECT_SECONDS"), 30);
}

TEST_F(ConfigInit, FileValuesWinOverDefaults) {
  // The file's keys are in lower case yet are found under capitals, and the number 6600 reads back
  // as the string "6600".
  home_.Write(".config/nalvo/config.toml",
              "mpd_port = 6600\nnetwork_address = \"\"\nGET_COVER_ART_FROM_LAST_FM = \"true\"\n");
  ASSERT_TRUE(config::Init());
  EXPECT_EQ(ReadConfigOutput(), "");
  EXPECT_EQ(config::GetString("MPD_PORT"), "6600");
  EXPECT_EQ(config::GetString("NETWORK_ADDRESS"), "");  // explicitly empty
  EXPECT_EQ(config::GetString("NETWORK_TYPE"), "tcp");
  // Written in lower case: anything but exactly "TRUE" leaves Last.fm off downstream.
  EXPECT_EQ(config::GetString("GET_COVER_ART_FROM_LAST_FM"), "true");
}

// Whatever stops the file from being read, the outcome is the same message and defaults.
TEST_F(ConfigInit, UnreadableFilesGiveTheMessageAndTheDefaults) {
  // make puts the faulty file or object in the private home before Init and ReadConfig run.
  struct Case {
    const char* name;
    void (*make)(const TempDir&);
  };
  const Case cases[] = {
      {"directory named config.toml",
       [](const TempDir& home) {
         // A directory stands where the file would be, so it exists but cannot be read as text.
         std::filesystem::create_directories(home.Path() / ".config/nalvo/config.toml");
       }},
      {"parse error",
       [](const TempDir& home) {
         // The bare word unix is not valid JSON.
         home.Write(".config/nalvo/config.json", "{\"mpd_port\": 6600, \"network_type\": unix}");
       }},
      {"empty json", [](const TempDir& home) { home.Write(".config/nalvo/config.json", ""); }},
      // Not regular files, which must neither hang nor exhaust memory.
      {"FIFO named config.json",
       [](const TempDir& home) {
         std::filesystem::create_directories(home.Path() / ".config/nalvo");
         // mkfifo returns 0 on success. A FIFO with no writer never delivers an end of file.
         ASSERT_EQ(::mkfifo((home.Path() / ".config/nalvo/config.json").c_str(), 0600), 0);
       }},
      {"config.json leading to /dev/zero",
       [](const TempDir& home) {
         std::filesystem::create_directories(home.Path() / ".config/nalvo");
         // /dev/zero never ends, so reading it whole would never stop.
         std::filesystem::create_symlink("/dev/zero", home.Path() / ".config/nalvo/config.json");
       }},
      {"a file over a megabyte",
       [](const TempDir& home) {
         // The mpd_port line itself is valid, yet MPD_PORT stays "" below, so a file past the size
         // limit is refused as a whole.
         home.Write(".config/nalvo/config.toml",
                    "mpd_port = 1\n#" + std::string(1024 * 1024, 'x') + "\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the folder, so nothing from the previous case is left in it.
    std::filesystem::remove_all(home_.Path() / ".config/nalvo");
    c.make(home_);
    ASSERT_TRUE(config::Init());
    EXPECT_EQ(ReadConfigOutput(), "Could Not Read Config file.\n");
    // MPD_PORT stays empty, so no setting from a failed file survives.
    EXPECT_EQ(config::GetString("MPD_PORT"), "");
    EXPECT_EQ(config::GetString("NETWORK_TYPE"), "tcp");
  }
}

// yaml comes after toml in the search order, json before both.
TEST_F(ConfigInit, FirstExtensionInOrderIsRead) {
  // Three formats are present at once; only the TOML value, 2222, is used.
  home_.Write(".config/nalvo/config.yaml", "mpd_port: 1111\n");
  home_.Write(".config/nalvo/config.toml", "mpd_port = 2222\n");
  home_.Write(".config/nalvo/config.ini", "mpd_port = 3333\n");
  ASSERT_TRUE(config::Init());
  ReadConfigOutput();
  EXPECT_EQ(config::GetString("MPD_PORT"), "2222");

  // A JSON file added later is picked up by ReadConfig alone, without a new Init, and takes
  // precedence over the TOML one: 4444.
  home_.Write(".config/nalvo/config.json", "{\"mpd_port\": 4444}");
  ReadConfigOutput();
  EXPECT_EQ(config::GetString("MPD_PORT"), "4444");
}

TEST_F(ConfigInit, CacheDirFollowsXdgThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string cacheDir;  // "~" stands for the test's HOME
  };
  // A trailing slash is added only when missing, so "/tmp/c" and "/tmp/c/" both give "/tmp/c/". An
  // empty XDG_CACHE_HOME counts as unset.
  const Case cases[] = {
      {"/tmp/c", "/tmp/c/"},
      {"/tmp/c/", "/tmp/c/"},
      {std::nullopt, "~/.cache/"},
      {"", "~/.cache/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    // The case's own setting replaces the fixture's unset XDG_CACHE_HOME for this pass.
    ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
    ASSERT_TRUE(config::Init());
    ReadConfigOutput();
    std::string expected = c.cacheDir;
    // "~" is swapped for the test's HOME here, because the expected text cannot hold the temporary
    // path.
    if (expected.starts_with('~')) expected.replace(0, 1, Home());
    EXPECT_EQ(config::GetString("CACHE_DIR"), expected);
  }
}

// Without HOME the directories are empty and nothing is said about it; mpd.conf is then
// looked for under "/", which stops the start-up if it is not there.
TEST_F(ConfigInit, NoHomeLeavesTheDirectoriesEmpty) {
  // HOME is unset for this test only, on top of the fixture's private HOME.
  ScopedEnv home("HOME", std::nullopt);
  auto init = config::Init();
  EXPECT_EQ(config::HOME_DIR, "");
  EXPECT_EQ(config::USER_CACHE_DIR, "");
  // The failure is checked only where the machine has no /.config/mpd/mpd.conf, since one that
  // exists would let Init succeed.
  if (!std::filesystem::exists("/.config/mpd/mpd.conf")) {
    ASSERT_FALSE(init);
    // The error reads "open <path>: <system error text>".
    EXPECT_EQ(init.error().message, "open /.config/mpd/mpd.conf: No such file or directory");
  }
}

TEST_F(ConfigInit, MissingMpdConfFailsWithTheSystemsText) {
  // Removes the fixture's mpd.conf, so Init has nothing to read.
  std::filesystem::remove(home_.Path() / kMpdConf);
  auto init = config::Init();
  ASSERT_FALSE(init);
  EXPECT_EQ(init.error().message,
            "open " + Home() + "/.config/mpd/mpd.conf: No such file or directory");
}

// An mpd.conf that is not a regular file is as good as none.
TEST_F(ConfigInit, MpdConfThatIsNoFileFails) {
  std::filesystem::remove(home_.Path() / kMpdConf);
  // A FIFO in mpd.conf's place must make Init fail rather than wait for a writer. After that a
  // link to /dev/zero must fail rather than be read without end.
  ASSERT_EQ(::mkfifo((home_.Path() / kMpdConf).c_str(), 0600), 0);
  EXPECT_FALSE(config::Init());
  std::filesystem::remove(home_.Path() / kMpdConf);
  std::filesystem::create_symlink("/dev/zero", home_.Path() / kMpdConf);
  EXPECT_FALSE(config::Init());
}

TEST_F(ConfigInit, MusicDirectoryFromMpdConf) {
  struct Case {
    const char* name;
    const char* conf;
    std::string musicDirectory;  // as MUSIC_DIRECTORY reads; "~" is the test's HOME
  };
  // The first uncommented line wins. The key may follow other text on its line, but not a "#". A
  // "~" at the start is expanded. When no value is usable (no line, empty quotes, a lone quote,
  // nothing after the key) the directory is "/".
  const Case cases[] = {
      {"tab and quoted path", "music_directory\t\"/home/u/Music\"\n", "/home/u/Music/"},
      {"inner space kept", "music_directory  \"/srv/my music\"  \n", "/srv/my music/"},
      {"commented line first",
       "#music_directory \"/old\"\n  # music_directory \"/older\"\nmusic_directory \"/new\"\n",
       "/new/"},
      {"tilde", "music_directory \"~/Music\"\n", "~/Music/"},
      {"tilde alone", "music_directory \"~\"\n", "~/"},
      {"first of two lines", "music_directory \"/a\"\nmusic_directory \"/b\"\n", "/a/"},
      {"key inside a longer line", "x music_directory \"/a/\"\n", "/a/"},
      {"no line", "db_file \"~/.mpd/db\"\n", "/"},
      {"empty file", "", "/"},
      {"empty quotes", "music_directory \"\"\n", "/"},
      {"single character", "music_directory \"\n", "/"},
      {"nothing after the key", "music_directory   \t\n", "/"},
      {"comment after the value", "music_directory \"/srv/x\" # old disk\n", "/srv/x/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home_.Write(kMpdConf, c.conf);
    ASSERT_TRUE(config::Init());
    ReadConfigOutput();
    std::string expected = c.musicDirectory;
    // "~" in the expected value stands for the test's HOME, as in the cache case.
    if (expected.starts_with('~')) expected.replace(0, 1, Home());
    EXPECT_EQ(config::GetString("MUSIC_DIRECTORY"), expected);
  }
}

// The server's output buffer, which decides whether the library is asked for in one reply.
TEST_F(ConfigInit, OutputBufferFromMpdConf) {
  struct Case {
    const char* name;
    const char* conf;
    std::int64_t kib;
  };
  // The value is accepted quoted or bare. When the line is missing, commented out, belongs to a
  // longer key, is not a number or is zero, 8192 is used instead.
  const Case cases[] = {
      {"quoted", "music_directory \"/m\"\nmax_output_buffer_size \"262144\"\n", 262144},
      {"bare, indented", "  max_output_buffer_size\t16384\n", 16384},
      {"no line: mpd's default", "music_directory \"/m\"\n", 8192},
      {"commented out", "# max_output_buffer_size \"65536\"\n", 8192},
      {"another key it begins", "max_output_buffer_size_x \"65536\"\n", 8192},
      {"not a number", "max_output_buffer_size \"big\"\n", 8192},
      {"zero", "max_output_buffer_size \"0\"\n", 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    home_.Write(kMpdConf, c.conf);
    ASSERT_TRUE(config::Init());
    ReadConfigOutput();
    // The number from mpd.conf is read back unchanged, as kibibytes.
    EXPECT_EQ(config::GetInt("MPD_OUTPUT_BUFFER_KIB"), c.kib);
  }
}

}  // namespace
