// The Debian package as a user gets it: made by CPack from this build, unpacked with dpkg-deb
// into a throwaway root, where the program answers and the manual page reads cleanly, with
// its dependencies computed and nothing lintian calls an error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/nalvo_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunOptions;
using testsupport::RunProgram;

RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.timeout = std::chrono::seconds(240);
  return options;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, std::string_view prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) lines.push_back(line);
  return lines;
}

class Package : public testing::Test {
 protected:
  // One package for every case: made once, into a folder of its own (the staging tree too),
  // installed under /usr as the package script installs it.
  static void SetUpTestSuite() {
    work_.emplace();
    const ProcessResult made = RunProgram(
        CPACK_PROGRAM,
        WithArgs({"-G", "DEB", "--config", NALVO_BUILD_DIR "/CPackConfig.cmake", "-B",
                  (work_->Path() / "out").string(), "-D", "CPACK_PACKAGING_INSTALL_PREFIX=/usr"}));
    made_ = made.out + made.err;
    for (const auto& entry : fs::directory_iterator(work_->Path() / "out"))
      if (entry.path().extension() == ".deb") deb_ = entry.path();
  }
  static void TearDownTestSuite() {
    deb_.reset();
    work_.reset();
  }

  void SetUp() override { ASSERT_TRUE(deb_.has_value()) << "no package was made:\n" << made_; }

  static fs::path Unpacked() {
    const fs::path root = work_->Path() / "root";
    if (!fs::exists(root)) {
      const ProcessResult x =
          RunProgram(DPKG_DEB_PROGRAM, WithArgs({"-x", deb_->string(), root.string()}));
      EXPECT_EQ(x.exitCode, 0) << x.err;
    }
    return root;
  }

  static std::string Field(const std::string& name) {
    return RunProgram(DPKG_DEB_PROGRAM, WithArgs({"-f", deb_->string(), name})).out;
  }

  static inline std::optional<testsupport::TempDir> work_;
  static inline std::string made_;  // what CPack said
  static inline std::optional<fs::path> deb_;
};

TEST_F(Package, IsNamedForItsVersionAndArchitecture) {
  const std::string arch = Field("Architecture");
  ASSERT_FALSE(arch.empty());
  EXPECT_EQ(deb_->filename().string(),
            "nalvo_" NALVO_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");
  EXPECT_EQ(Field("Version"), NALVO_VERSION "\n");
  // Read off the program's libraries, not written by hand.
  const std::string depends = Field("Depends");
  for (const char* library : {"libc6", "libmpdclient2", "libtinfo6", "libchafa0"})
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
}

TEST_F(Package, UnpackedItRunsAndItsManualReads) {
  const fs::path root = Unpacked();
  const ProcessResult version = RunProgram(root / "usr/bin/nalvo", WithArgs({"--version"}));
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "nalvo " NALVO_VERSION "\n");

  const fs::path page = root / "usr/share/man/man1/nalvo.1.gz";
  ASSERT_TRUE(fs::is_regular_file(page));
  RunOptions reading = WithArgs({"--warnings", "-l", page.string()});
  reading.env = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}, {"LC_ALL", "C.UTF-8"}};
  const ProcessResult man = RunProgram(MAN_PROGRAM, reading);
  EXPECT_EQ(man.exitCode, 0);
  EXPECT_EQ(man.err, "");
  EXPECT_NE(man.out.find("COVER_ART_PROTOCOL"), std::string::npos);

  const fs::path doc = root / "usr/share/doc/nalvo";
  EXPECT_EQ(ReadFile(doc / "nalvo.toml.example"),
            ReadFile(fs::path(NALVO_SOURCE_DIR) / "doc/nalvo.toml.example"));
  EXPECT_NE(ReadFile(doc / "copyright").find("Copyright"), std::string::npos);
}

// Errors fail the test; warnings are printed, for whoever looks.
TEST_F(Package, LintianFindsNoError) {
  const ProcessResult lint = RunProgram(LINTIAN_PROGRAM, WithArgs({deb_->string()}));
  ASSERT_TRUE(lint.Exited()) << lint.err;
  EXPECT_EQ(LinesStartingWith(lint.out, "E:"), std::vector<std::string>{}) << lint.out;
  std::cout << lint.out;
}

}  // namespace
