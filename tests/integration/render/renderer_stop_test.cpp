// Each renderer stops only its own lookups: one destroyed while its lookup waits on a server
// that does not answer gives up, and a renderer made after it in the same process still
// fetches its covers, from the server (a scripted one) and from Last.fm (a scripted web
// server in its place). Nothing sleeps: the tests wait for the request to arrive, then for
// the second renderer's answer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache.h"
#include "config/config.h"
#include "integration/render/picture_files.h"
#include "mpd/connection.h"
#include "render/lookup.h"
#include "render/renderer.h"
#include "support/fake_mpd.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using rendertest::Bytes;
using rendertest::Chunk;
using rendertest::Fixture;
using testsupport::FakeMpd;
using testsupport::HttpServer;

// What a renderer found for the songs it was told: the picture files the real lookup gave.
// Shows nothing.
class LookupOnly final : public render::CoverBackend {
 public:
  struct Found {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> files;
  };

  explicit LookupOnly(Found& found) : found_(found) {}

  core::Result<std::string> Find(const std::string& path, std::stop_token stop) override {
    std::string file = render::GetImagePath(path, std::move(stop));
    {
      std::lock_guard lock(found_.mutex);
      found_.files.push_back(std::move(file));
    }
    found_.changed.notify_all();
    return core::Fail("nothing to show");
  }
  core::Result<render::Image> Decode(const std::string&, const render::Placement&,
                                     const std::stop_token&) override {
    return core::Fail("nothing to show");
  }
  render::Placement Place() override { return {}; }
  bool Show(const render::Image&, int, int) override { return false; }
  void Hide() override {}

 private:
  Found& found_;
};

class RendererStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = mpd::Connection::Open(
        mpd::ComposeAddress("tcp", "127.0.0.1", std::to_string(fake_.Port())));
    ASSERT_TRUE(conn) << conn.error().message;
    conn_ = std::move(*conn);
    render::SetConnection(conn_.get());
    cache::SetCacheDir(dir_.Path().string());
    ASSERT_TRUE(cache::WriteFileAtomically(DefaultImage(), "the default picture", 0644));
    // A music directory that is not here: the server is asked for the pictures.
    ASSERT_TRUE(config::GlobalStore().ReadContent(
        "toml", "MUSIC_DIRECTORY = \"" + (dir_.Path() / "not-here").string() +
                    "\"\nDEFAULT_IMAGE_PATH = \"" + DefaultImage() +
                    "\"\nGET_COVER_ART_FROM_LAST_FM = \"TRUE\"\nLASTFM_API_URL = \"" +
                    web_.Url("/2.0/") + "\"\nLASTFM_API_KEY = \"key\"\n"));
    fake_.OnCommand("lsinfo", "file: a.mp3\nArtist: A\nAlbum: B\n");
  }
  void TearDown() override {
    render::SetConnection(nullptr);
    conn_.reset();
    (void)config::GlobalStore().ReadContent("toml", "");
  }

  // A renderer over the real lookup, told to show a.mp3 at once.
  static std::unique_ptr<render::Renderer> StartRenderer(LookupOnly::Found& found) {
    auto renderer = std::make_unique<render::Renderer>(std::make_unique<LookupOnly>(found));
    renderer->Start("a.mp3");
    return renderer;
  }
  // The first picture file `found` reports, once there is one.
  static std::string FirstFound(LookupOnly::Found& found) {
    std::unique_lock lock(found.mutex);
    if (!found.changed.wait_for(lock, 30s, [&] { return !found.files.empty(); }))
      return "(nothing found)";
    return found.files.front();
  }

  std::string DefaultImage() const { return (dir_.Path() / "default.jpg").string(); }
  std::filesystem::path Cached() const { return dir_.Path() / "A-B.jpg"; }

  testsupport::TempDir dir_;
  FakeMpd fake_;
  HttpServer web_;
  std::unique_ptr<mpd::Connection> conn_;
};

TEST_F(RendererStopTest, AStoppedServerPictureStopsOnlyItsRenderer) {
  // A server that never sends the picture holds the first renderer's lookup.
  fake_.OnCommand("readpicture", FakeMpd::Silent());
  LookupOnly::Found first, second;  // outlive the renderers that report to them
  auto renderer = StartRenderer(first);
  ASSERT_TRUE(fake_.WaitForReceived("readpicture \"a.mp3\" \"0\""));
  renderer.reset();
  EXPECT_EQ(FirstFound(first), DefaultImage());  // given up, nothing cached

  // A reply that takes a while: a connection still hurried for the first renderer would give
  // it up.
  const std::string picture = Fixture("cover.jpg");
  fake_.OnCommand("readpicture", FakeMpd::Ok(Chunk(picture.size(), picture), 50ms));
  renderer = StartRenderer(second);
  EXPECT_EQ(FirstFound(second), Cached().string());
  EXPECT_EQ(Bytes(Cached()), picture);
}

TEST_F(RendererStopTest, AStoppedLastFmRequestStopsOnlyItsRenderer) {
  // No picture from the server: Last.fm is asked, and never answers the first renderer.
  for (const char* command : {"readpicture", "albumart"})
    fake_.OnCommand(command, FakeMpd::Ack(50, "No file exists"));
  web_.On("/2.0/", {.stall = true});
  LookupOnly::Found first, second;  // outlive the renderers that report to them
  auto renderer = StartRenderer(first);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (web_.Requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(web_.Requests().size(), 1u);
  renderer.reset();
  EXPECT_EQ(FirstFound(first), DefaultImage());
  // The default went into the cache before Last.fm was asked; the album is looked up again.
  std::filesystem::remove(Cached());

  web_.On("/2.0/", {200, R"({"album":{"image":[{"#text":")" + web_.Url("/big.png") + R"("}]}})",
                    "application/json"});
  web_.On("/big.png", {200, Fixture("cover.png"), "image/png"});
  renderer = StartRenderer(second);
  EXPECT_EQ(FirstFound(second), Cached().string());
  EXPECT_EQ(Bytes(Cached()), Fixture("cover.png"));
}

}  // namespace
