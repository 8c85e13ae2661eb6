// The demo's sample library as a real mpd sees it: every song listed with its tags, a
// duration of several seconds and its embedded cover; its audio decoded back to exactly the
// samples that were written; the queue filled and playing the way the demo starts; and the
// helper program silent on success, loud on failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_library/demo_library.h"
#include "demo_library/demo_queue.h"
#include "mpd/connection.h"
#include "support/nalvo_process.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testsupport::RealMpd;

// The text of `key` in a raw reply ("key: value" lines), or empty.
std::string Field(const std::string& reply, const std::string& key) {
  const std::string prefix = key + ": ";
  std::size_t at = reply.starts_with(prefix) ? 0 : reply.find("\n" + prefix);
  if (at == std::string::npos) return {};
  if (at > 0) ++at;
  const std::size_t begin = at + prefix.size();
  return reply.substr(begin, reply.find('\n', begin) - begin);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST(DemoLibrary, ServerListsEverySongWithItsTagsDurationAndCover) {
  testsupport::TempDir music;
  ASSERT_TRUE(demo::WriteDemoLibrary(music.Path()));
  auto server = RealMpd::Start({.unixSocket = true, .musicDirectory = music.Path()});
  ASSERT_TRUE(server.has_value()) << server.error().message;
  RealMpd& mpd = **server;
  ASSERT_TRUE(mpd.Update());

  const auto songs = demo::DemoSongs();
  auto stats = mpd.Command("stats");
  ASSERT_TRUE(stats.has_value()) << stats.error().message;
  EXPECT_EQ(Field(*stats, "songs"), std::to_string(songs.size()));
  EXPECT_EQ(Field(*stats, "artists"), "4");
  EXPECT_EQ(Field(*stats, "albums"), "6");

  int covered = 0;
  for (const demo::DemoSong& want : songs) {
    SCOPED_TRACE(want.path);
    auto info = mpd.Command("lsinfo " + Quoted(want.path));
    ASSERT_TRUE(info.has_value()) << info.error().message;
    EXPECT_EQ(Field(*info, "file"), want.path);
    EXPECT_EQ(Field(*info, "Title"), want.title);
    EXPECT_EQ(Field(*info, "Artist"), want.artist);
    EXPECT_EQ(Field(*info, "AlbumArtist"), want.artist);
    EXPECT_EQ(Field(*info, "Album"), want.album);
    EXPECT_EQ(Field(*info, "Date"), want.date);
    EXPECT_EQ(Field(*info, "Genre"), want.genre);
    EXPECT_EQ(Field(*info, "Track"), std::to_string(want.track));
    EXPECT_EQ(Field(*info, "Format"), "44100:16:1");
    const double duration = std::stod("0" + Field(*info, "duration"));
    EXPECT_GT(duration, 5.0);
    EXPECT_NEAR(duration, want.tone.seconds, 0.01);

    auto picture = mpd.Command("readpicture " + Quoted(want.path) + " 0");
    ASSERT_TRUE(picture.has_value()) << picture.error().message;
    if (want.cover.empty()) {
      EXPECT_EQ(*picture, "");
      continue;
    }
    ++covered;
    const auto image = demo::ImagesDirectory() / want.cover;
    EXPECT_EQ(Field(*picture, "size"), std::to_string(file_size(image)));
    EXPECT_EQ(Field(*picture, "type"), want.cover.ends_with(".png") ? "image/png" : "image/jpeg");
  }
  // Some albums show a cover and some do not, so the demo shows both cases.
  EXPECT_GT(covered, 0);
  EXPECT_LT(covered, static_cast<int>(songs.size()));
}

// Played through an output that pipes the raw audio into a file, a song comes back sample
// for sample: every frame's header and checksums were accepted by the server's decoder.
TEST(DemoLibrary, ServerDecodesExactlyTheSamplesWritten) {
  testsupport::TempDir music;
  testsupport::TempDir capture;
  ASSERT_TRUE(demo::WriteDemoLibrary(music.Path()));
  const std::filesystem::path raw = capture.Path() / "audio.raw";
  auto server =
      RealMpd::Start({.unixSocket = true,
                      .musicDirectory = music.Path(),
                      .extraConfig = {"audio_output {", "  type \"pipe\"", "  name \"capture\"",
                                      "  command \"cat > '" + raw.string() + "'\"",
                                      "  format \"44100:16:1\"", "}"}});
  ASSERT_TRUE(server.has_value()) << server.error().message;
  RealMpd& mpd = **server;
  ASSERT_TRUE(mpd.Update());

  // The shortest song, through the capture output alone: the null output would pace the
  // player to real time.
  const demo::DemoSong* song = &demo::DemoSongs().front();
  for (const demo::DemoSong& s : demo::DemoSongs())
    if (s.tone.seconds < song->tone.seconds) song = &s;
  const std::vector<std::int16_t> want = demo::ToneSamples(song->tone);
  ASSERT_TRUE(mpd.Command("disableoutput 0"));
  ASSERT_TRUE(mpd.Command("add " + Quoted(song->path)));
  ASSERT_TRUE(mpd.Command("play 0"));

  const auto expectedBytes = want.size() * sizeof(std::int16_t);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline) {
    auto status = mpd.Command("status");
    ASSERT_TRUE(status.has_value()) << status.error().message;
    ASSERT_EQ(Field(*status, "error"), "");
    if (Field(*status, "state") == "stop" && std::filesystem::file_size(raw, ec) >= expectedBytes)
      break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(std::filesystem::file_size(raw, ec), expectedBytes) << mpd.Log();
  std::vector<std::int16_t> got(want.size());
  std::ifstream in(raw, std::ios::binary);
  in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(expectedBytes));
  ASSERT_TRUE(in);
  EXPECT_TRUE(got == want) << "the decoded audio differs from the samples written";
  // Not silence: the tone is there.
  EXPECT_GT(*std::max_element(got.begin(), got.end()), 3000);
}

TEST(DemoQueue, FillsTheQueueWithTheWholeLibraryAndPlays) {
  testsupport::TempDir music;
  ASSERT_TRUE(demo::WriteDemoLibrary(music.Path()));
  // No Update here: the demo's server starts on an empty database and the helper scans it.
  auto server = RealMpd::Start({.unixSocket = true, .musicDirectory = music.Path()});
  ASSERT_TRUE(server.has_value()) << server.error().message;
  RealMpd& mpd = **server;
  ASSERT_TRUE(mpd.Command("add \"\""));  // a stale queue entry the demo must clear first
  auto connection = demo::ConnectWhenReady(mpd.NetworkAddress(), 5s);
  ASSERT_TRUE(connection.has_value()) << connection.error().message;

  auto filled = demo::FillQueueAndPlay(**connection, 30s);
  ASSERT_TRUE(filled.has_value()) << filled.error().message;
  auto playing = demo::AwaitPlayback(**connection, 10s);
  ASSERT_TRUE(playing.has_value()) << playing.error().message;

  auto status = mpd.Command("status");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(Field(*status, "state"), "play");
  EXPECT_EQ(Field(*status, "song"), "0");
  EXPECT_EQ(Field(*status, "repeat"), "1");
  EXPECT_GT(std::stod("0" + Field(*status, "elapsed")), 0.0);
  auto queue = (*connection)->Run("playlistinfo");
  ASSERT_TRUE(queue.has_value()) << queue.error().message;
  std::multiset<std::string> got;
  for (const mpd::Attributes& song : *queue) got.emplace(song.Get("file"));
  std::multiset<std::string> want;
  for (const demo::DemoSong& song : demo::DemoSongs()) want.insert(song.path);
  EXPECT_EQ(got, want);
}

TEST(DemoQueue, GivesUpOnAServerThatNeverAppears) {
  testsupport::TempDir dir;
  auto connection = demo::ConnectWhenReady(dir.Path() / "socket", 300ms);
  ASSERT_FALSE(connection.has_value());
  EXPECT_THAT(connection.error().message, HasSubstr("socket"));
}

TEST(DemoLibraryProgram, SilentOnSuccessLoudOnFailure) {
  testsupport::TempDir dir;
  const std::filesystem::path music = dir.Path() / "music";
  const std::filesystem::path blocker = dir.Path() / "a file";
  std::ofstream(blocker) << "not a directory\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // expected in standard error; empty: nothing printed at all
  };
  const Case cases[] = {
      {{music.string()}, 0, ""},
      {{}, 2, "usage"},
      {{"--play"}, 2, "usage"},
      {{(blocker / "music").string()}, 1, "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.front());
    testsupport::RunOptions options;
    options.args = c.args;
    const auto result = testsupport::RunProgram(NALVO_DEMO_LIBRARY_BINARY, options);
    ASSERT_TRUE(result.Exited());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, "");
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_THAT(result.err, HasSubstr(c.err));
    }
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(music / demo::DemoSongs().front().path));
}

}  // namespace
