// What "cmake --install" puts in place: the program, its manual page, which man renders
// without a warning, and the example configuration, which is the README's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/key_map.h"
#include "support/nalvo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary, so comparisons are byte for byte; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The TOML block of the README's "Configuration" section.
std::string ReadmeExample() {
  // The heading is searched with its leading newline, so the text must appear as its own line.
  // From there the first toml fence is taken, and the text between the end of that fence line and
  // the next ``` is returned. For example, a fence at 100 and a closing ``` at 150 give
  // substr(108, 42). Any piece not found gives empty text, which then fails the comparison against
  // the non-empty example.
  const std::string readme = ReadFile(fs::path(NALVO_SOURCE_DIR) / "README.md");
  const std::size_t section = readme.find("\n## Configuration\n");
  if (section == std::string::npos) return {};
  const std::string_view open = "```toml\n";
  const std::size_t start = readme.find(open, section);
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("```", start + open.size());
  if (end == std::string::npos) return {};
  return readme.substr(start + open.size(), end - start - open.size());
}

// Only the arguments are set; every other option keeps its default.
testsupport::RunOptions WithArgs(std::vector<std::string> args) {
  testsupport::RunOptions options;
  options.args = std::move(args);
  return options;
}

TEST(Install, TheReadmeExampleIsTheExampleFile) {
  const std::string example = ReadFile(fs::path(NALVO_SOURCE_DIR) / "doc/nalvo.toml.example");
  // Without this check, two empty texts would compare equal and the test would pass on nothing.
  ASSERT_FALSE(example.empty());
  EXPECT_EQ(ReadmeExample(), example);
}

TEST(Install, PutsTheProgramTheManualAndTheExampleInPlace) {
  const testsupport::TempDir prefix;
  // Installs the build tree into a temporary prefix, so nothing outside the test's directory is
  // touched. On failure, both of cmake's outputs are shown.
  testsupport::RunOptions installing =
      WithArgs({"--install", NALVO_BUILD_DIR, "--prefix", prefix.Path().string()});
  installing.timeout = std::chrono::seconds(120);
  const testsupport::ProcessResult install = testsupport::RunProgram(CMAKE_COMMAND, installing);
  ASSERT_TRUE(install.Exited() && install.exitCode == 0) << install.out << install.err;

  const testsupport::ProcessResult version =
      testsupport::RunProgram(prefix.Path() / "bin/nalvo", WithArgs({"--version"}));
  // The whole output is compared, trailing newline included, and the version comes from the build.
  EXPECT_EQ(version.out, "nalvo " NALVO_VERSION "\n");
  EXPECT_EQ(ReadFile(prefix.Path() / "share/doc/nalvo/nalvo.toml.example"),
            ReadFile(fs::path(NALVO_SOURCE_DIR) / "doc/nalvo.toml.example"));

  const fs::path page = prefix.Path() / "share/man/man1/nalvo.1";
  ASSERT_TRUE(fs::is_regular_file(page));
  // The local page is rendered with warnings on. The fixed width, the cat pager and the C.UTF-8
  // locale make the output stable and captured rather than paged, so any warning shows up as
  // non-empty standard error.
  testsupport::RunOptions reading = WithArgs({"--warnings", "-l", page.string()});
  reading.env = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}, {"LC_ALL", "C.UTF-8"}};
  const testsupport::ProcessResult man = testsupport::RunProgram(MAN_PROGRAM, reading);
  ASSERT_TRUE(man.Exited()) << man.err;
  EXPECT_EQ(man.exitCode, 0);
  EXPECT_EQ(man.err, "");
  // The page names every command with its key, every setting, each way of drawing the
  // cover, the keys of the search bar and the mouse, the environment, and where the example
  // went.
  for (const config::KeyBinding& binding : config::BUILT_IN_KEYS)
    EXPECT_NE(man.out.find(binding.command), std::string::npos) << binding.command;
  // Each text is checked as a plain substring of the rendered page, not a whole word.
  for (const char* text :
       {"NETWORK_TYPE", "NETWORK_ADDRESS", "MPD_PORT", "MPD_PASSWORD", "CROSSFADE",
        "RECONNECT_SECONDS", "MOUSE", "CACHE_DIR", "MUSIC_DIRECTORY", "DEFAULT_IMAGE_PATH",
        "GET_COVER_ART_FROM_LAST_FM", "LASTFM_API_KEY", "LASTFM_API_SECRET",
        "LASTFM_AUTO_CORRECT", "LASTFM_API_URL", "MAX_REPLY_MIB", "MPD_OUTPUT_BUFFER_KIB",
        "COVER_ART_PROTOCOL", "ADDITIONAL_PADDING_X", "IMAGE_WIDTH_EXTRA_Y", "kitty", "sixel",
        "iterm", "symbols", "The search bar", "The filter", "Ctrl-W", "Mouse", "double click",
        "MPD_HOST", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "WINDOWID", "EXIT STATUS", "EXAMPLE",
        "nalvo " NALVO_VERSION, "share/doc/nalvo/nalvo.toml.example"})
    EXPECT_NE(man.out.find(text), std::string::npos) << text;
}

}  // namespace
