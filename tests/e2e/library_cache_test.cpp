// The library kept on disk between runs: a start on an unchanged database takes it from
// there and asks the server for no listing; an update with a change has it written anew, and
// the next start shows the change, still without a listing; LIBRARY_CACHE = false neither
// reads nor writes it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/nalvo_session.h"
#include "support/silent_wav.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::NalvoHome;
using testsupport::PtyTerminal;
using testsupport::RealMpd;
namespace fs = std::filesystem;

// How many times the server's log says it ran a command that lists the whole library (a
// server logging verbosely): in one reply, or in windows. The file view's own requests name
// one song each.
std::size_t Listings(const RealMpd& mpd) {
  const std::string log = mpd.Log();
  std::size_t count = 0;
  for (const std::string command : {"listallinfo \"/\"", "find "}) {
    const std::string line = "process command \"" + command;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      ++count;
  }
  return count;
}

// The library files in the home's cache directory.
std::vector<fs::path> LibraryFiles(const NalvoHome& home) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home.Path() / ".cache" / "nalvo", error))
    files.push_back(entry.path());
  return files;
}

std::string Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The one library file of the home holds `text` (a folder's name, say); nothing else is in
// its folder (no file left half-written).
bool KeptWith(const NalvoHome& home, const std::string& text) {
  const auto files = LibraryFiles(home);
  return files.size() == 1 && files[0].filename().string().starts_with("library-tcp_127.0.0.1_") &&
         Content(files[0]).find(text) != std::string::npos;
}

// nalvo in `home` once its library shows in the file view.
std::unique_ptr<PtyTerminal> StartBrowsing(const NalvoHome& home) {
  auto nalvo = testsupport::StartNalvo(home);
  nalvo->Type("2");
  EXPECT_TRUE(WaitFrame(*nalvo, {OnScreen(*nalvo, "Aurora Fields")}));
  return nalvo;
}

void AddFolder(RealMpd& mpd, const std::string& folder) {
  ASSERT_TRUE(testsupport::WriteSilentWav(
      mpd.MusicDirectory() / folder / "Album" / ("01 " + folder + ".wav"), 200,
      {.title = folder + " Song", .artist = folder, .album = folder + " Album"}));
  ASSERT_TRUE(mpd.Update());
}

TEST(LibraryCache, AStartOnAnUnchangedDatabaseTakesTheLibraryFromDisk) {
  auto started = testsupport::StartFixtureMpd(std::vector<std::string>{"log_level \"verbose\""});
  ASSERT_TRUE(started) << started.error().message;
  RealMpd& mpd = **started;
  NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);

  auto first = StartBrowsing(home);
  ASSERT_TRUE(first->WaitUntil([&] { return KeptWith(home, "Aurora Fields"); }, 10s));
  EXPECT_EQ(Listings(mpd), 1u) << mpd.Log();
  // A change while it runs is listed and kept anew.
  AddFolder(mpd, "Newcomer");
  ASSERT_TRUE(WaitFrame(*first, {OnScreen(*first, "Newcomer")}));
  ASSERT_TRUE(first->WaitUntil([&] { return KeptWith(home, "Newcomer"); }, 10s));
  ExpectQuitsOnCtrlC(*first);
  ASSERT_EQ(Listings(mpd), 2u) << mpd.Log();

  // The next start shows the library as it was kept, folders, songs and search.
  auto second = StartBrowsing(home);
  ASSERT_TRUE(WaitFrame(*second, {OnScreen(*second, "Newcomer")}));
  second->Type("?Newcomer Album\r\r");
  ASSERT_TRUE(WaitFrame(*second, {OnScreen(*second, "Newcomer Song")}));
  EXPECT_EQ(Listings(mpd), 2u) << mpd.Log();
  ExpectQuitsOnCtrlC(*second);
}

TEST(LibraryCache, OffItNeitherReadsNorWritesTheFile) {
  auto started = testsupport::StartFixtureMpd(std::vector<std::string>{"log_level \"verbose\""});
  ASSERT_TRUE(started) << started.error().message;
  RealMpd& mpd = **started;
  NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto on = StartBrowsing(home);
  ASSERT_TRUE(on->WaitUntil([&] { return KeptWith(home, "Aurora Fields"); }, 10s));
  ExpectQuitsOnCtrlC(*on);
  const std::string kept = Content(LibraryFiles(home).at(0));

  testsupport::ConnectHomeTo(home, mpd, {"LIBRARY_CACHE = false"});
  auto off = StartBrowsing(home);
  EXPECT_EQ(Listings(mpd), 2u) << mpd.Log();
  AddFolder(mpd, "Newcomer");
  ASSERT_TRUE(WaitFrame(*off, {OnScreen(*off, "Newcomer")}));
  EXPECT_EQ(Listings(mpd), 3u) << mpd.Log();
  ExpectQuitsOnCtrlC(*off);
  ASSERT_EQ(LibraryFiles(home).size(), 1u);
  EXPECT_EQ(Content(LibraryFiles(home)[0]), kept);
}

}  // namespace
}  // namespace e2e
