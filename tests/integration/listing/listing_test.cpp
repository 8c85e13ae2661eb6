// The whole library listing against a real mpd: the same songs in the same order whether the
// server sends the listing at once or refuses it and it comes in parts, and a 100,000-song
// library read from an mpd with default settings. The scripted fake server covers the
// failures a real one gives only by accident: refusals down to a single song, an ACK, a
// server that does not answer.

#include "mpd/listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mpd/connection.h"
#include "support/fake_mpd.h"
#include "support/library_database.h"
#include "support/library_fixture.h"
#include "support/real_mpd.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAreArray;
using testsupport::FakeMpd;
using testsupport::RealMpd;

constexpr std::string_view kRefused = "Output buffer is full";

std::unique_ptr<mpd::Connection> Open(const mpd::Address& address,
                                      std::chrono::milliseconds timeout = 30s) {
  auto conn = mpd::Connection::Open(address, timeout);
  EXPECT_TRUE(conn.has_value()) << conn.error().message;
  return conn ? std::move(*conn) : nullptr;
}

std::unique_ptr<mpd::Connection> Open(const RealMpd& server) {
  return Open(
      mpd::ComposeAddress(server.NetworkType(), server.NetworkAddress(), server.PortText()));
}

std::unique_ptr<RealMpd> MustStart(RealMpd::Options options) {
  auto server = RealMpd::Start(std::move(options));
  EXPECT_TRUE(server.has_value()) << server.error().message;
  return server ? std::move(*server) : nullptr;
}

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> Files(const mpd::Reply& reply) {
  std::vector<std::string> files;
  for (const mpd::Attributes& song : reply) files.emplace_back(song.Get("file"));
  return files;
}

TEST(ListAllSongs, PartsGiveTheSameSongsInTheSameOrderAsTheWholeListing) {
  // The fixture library (a song at the top, nesting three deep, Unicode names that mpd
  // sorts by collation), and copies of it further down, so that the listing outgrows mpd's
  // smallest output buffer (16 KiB plus the configured 1 KiB).
  testsupport::TempDir music;
  std::vector<testsupport::SongFile> songs = testsupport::FixtureSongs();
  for (int copy = 1; copy <= 6; ++copy)
    for (testsupport::SongFile song : testsupport::FixtureSongs()) {
      song.path = "Copies/Copy " + std::to_string(copy) + "/" + song.path;
      songs.push_back(std::move(song));
    }
  ASSERT_TRUE(testsupport::WriteLibrary(music.Path(), songs));
  auto roomy = MustStart({.musicDirectory = music.Path()});
  ASSERT_TRUE(roomy);
  ASSERT_TRUE(roomy->Update());
  auto whole = mpd::ListAllSongs(*Open(*roomy));
  ASSERT_TRUE(whole.has_value()) << whole.error().message;
  ASSERT_THAT(roomy->Log(), Not(HasSubstr(kRefused)));
  std::vector<std::string> expected;
  for (const auto& song : songs) expected.push_back(song.path);
  ASSERT_THAT(Files(*whole), UnorderedElementsAreArray(expected));

  // The same database behind the smallest output buffer: the whole listing is refused and
  // the songs come in parts.
  auto cramped = MustStart({.musicDirectory = music.Path(),
                            .database = roomy->DatabaseFile(),
                            .extraConfig = {R"(max_output_buffer_size "1")"}});
  ASSERT_TRUE(cramped);
  auto parts = mpd::ListAllSongs(*Open(*cramped));
  ASSERT_TRUE(parts.has_value()) << parts.error().message;
  EXPECT_THAT(cramped->Log(), HasSubstr(kRefused));
  // Every pair of every song, in order: tags, durations and formats included.
  EXPECT_EQ(*parts, *whole);
}

TEST(ListAllSongs, ReadsAHundredThousandSongsFromAServerWithDefaultSettings) {
  testsupport::TempDir dir;
  auto uris = testsupport::WriteGeneratedDatabase(dir.Path() / "db", 100'000);
  ASSERT_TRUE(uris.has_value()) << uris.error().message;
  auto server = MustStart({.database = dir.Path() / "db"});
  ASSERT_TRUE(server);

  auto songs = mpd::ListAllSongs(*Open(*server));
  ASSERT_TRUE(songs.has_value()) << songs.error().message;
  // The server did refuse the whole listing, so the parts were used.
  EXPECT_THAT(server->Log(), HasSubstr(kRefused));
  ASSERT_EQ(songs->size(), 100'000u);
  EXPECT_TRUE(std::ranges::equal(Files(*songs), *uris));
  EXPECT_TRUE(std::ranges::all_of(*songs, [](const auto& s) { return !s.Get("Title").empty(); }));

  // Told beforehand that the whole listing would be refused, the songs come straight in
  // windows, handed over one by one in the same order, and the server refuses nothing more.
  const std::size_t refusals = Count(server->Log(), kRefused);
  std::vector<std::string> streamed;
  auto count = mpd::ListAllSongs(
      *Open(*server), [&](mpd::Attributes& song) { streamed.emplace_back(song.Get("file")); },
      /*windowsFirst=*/true);
  ASSERT_TRUE(count.has_value()) << count.error().message;
  EXPECT_EQ(*count, 100'000u);
  EXPECT_EQ(streamed, *uris);
  EXPECT_EQ(Count(server->Log(), kRefused), refusals);
}

// A fake library of `count` songs whose "find" answers windows of at most `fits` songs and
// hangs up on larger ones, as a server with a small output buffer does.
void ServeSongsInSmallWindows(FakeMpd& fake, std::size_t count, std::size_t fits) {
  fake.OnCommand("listallinfo", FakeMpd::Drop());
  fake.OnCommand("find", [count, fits](const std::string& line) {
    const std::size_t at = line.rfind("\"window\" \"");
    std::size_t start = 0, end = 0;
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, "\"window\" \"%zu:%zu\"", &start, &end) != 2)
      return FakeMpd::Ack(2, "bad window");
    if (end - start > fits) return FakeMpd::Drop();
    std::string body;
    for (std::size_t i = start; i < std::min(end, count); ++i)
      body += "file: song" + std::to_string(i) + ".mp3\nTitle: Song " + std::to_string(i) + "\n";
    return FakeMpd::Ok(body);
  });
}

std::vector<std::string> FindWindows(const FakeMpd& fake) {
  std::vector<std::string> windows;
  for (const std::string& line : fake.Received())
    if (line.starts_with("find ")) windows.push_back(line.substr(line.rfind(' ') + 1));
  return windows;
}

TEST(ListAllSongs, ShrinksTheWindowWhileTheServerRefusesIt) {
  FakeMpd fake;
  ServeSongsInSmallWindows(fake, 8, 4);
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);

  auto songs = mpd::ListAllSongs(*conn);
  ASSERT_TRUE(songs.has_value()) << songs.error().message;
  EXPECT_THAT(Files(*songs),
              ElementsAreArray({"song0.mp3", "song1.mp3", "song2.mp3", "song3.mp3", "song4.mp3",
                                "song5.mp3", "song6.mp3", "song7.mp3"}));
  EXPECT_EQ((*songs)[5].Get("Title"), "Song 5");
  // Halved from 16384 down to 4, then window after window until one comes back short.
  std::vector<std::string> expected;
  for (std::size_t w = 16384; w >= 4; w /= 2) expected.push_back("\"0:" + std::to_string(w) + "\"");
  expected.insert(expected.end(), {"\"4:8\"", "\"8:12\""});
  EXPECT_THAT(FindWindows(fake), ElementsAreArray(expected));
  EXPECT_TRUE(conn->Run("ping").has_value()) << "left connected for the rest of the program";
}

TEST(ListAllSongs, GivesUpWhenNotEvenOneSongFits) {
  FakeMpd fake;
  ServeSongsInSmallWindows(fake, 8, 0);
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);

  auto songs = mpd::ListAllSongs(*conn);
  ASSERT_FALSE(songs.has_value());
  EXPECT_THAT(songs.error().message, HasSubstr("closed the connection"));
  ASSERT_EQ(FindWindows(fake).size(), 15u);  // 16384 ... 1
  EXPECT_EQ(FindWindows(fake).back(), "\"0:1\"");
}

// A server that answers every window with its whole library would otherwise be asked for
// the next window forever.
TEST(ListAllSongs, AServerIgnoringTheWindowIsAnError) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", FakeMpd::Drop());
  fake.OnCommand("find", [](const std::string& line) {
    if (line.find("\"0:2\"") == std::string::npos) return FakeMpd::Drop();
    return FakeMpd::Ok("file: a.mp3\nfile: b.mp3\nfile: c.mp3\n");
  });
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);

  auto songs = mpd::ListAllSongs(*conn);
  ASSERT_FALSE(songs.has_value());
  EXPECT_THAT(songs.error().message, HasSubstr("ignored the window"));
}

TEST(ListAllSongs, OtherFailuresOfTheWholeListingAreNotRetried) {
  struct Case {
    const char* name;
    FakeMpd::Response response;
    const char* error;
  };
  const Case cases[] = {
      {"ack", FakeMpd::Ack(4, "you don't have permission for \"listallinfo\""), "permission"},
      {"silence", FakeMpd::Silent(), "no reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd fake;
    fake.OnCommand("listallinfo", c.response);
    auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())}, 300ms);
    ASSERT_TRUE(conn);

    auto songs = mpd::ListAllSongs(*conn);
    ASSERT_FALSE(songs.has_value());
    EXPECT_THAT(songs.error().message, HasSubstr(c.error));
    EXPECT_THAT(FindWindows(fake), IsEmpty());
    EXPECT_EQ(fake.ConnectionCount(), 1u);
  }
}

// A server that does not run the listing (mpd's "unknown command", Mopidy's switched-off
// command) is read folder by folder: one "lsinfo" per folder, each subfolder walked where it
// stands among its siblings, playlists passed over, and a song shown in two folders kept once.
TEST(ListAllSongs, WithoutTheListingTheFoldersAreWalked) {
  for (const int code : {5, 0}) {
    SCOPED_TRACE(code);
    FakeMpd fake;
    fake.OnCommand("listallinfo", FakeMpd::Ack(code, "\"listallinfo\" is not available"));
    fake.OnCommand("lsinfo \"\"",
                   "directory: a\nLast-Modified: 2024-01-01T00:00:00Z\nfile: s.flac\nTitle: S\n"
                   "playlist: p.m3u\nLast-Modified: 2024-01-01T00:00:00Z\ndirectory: b\n");
    fake.OnCommand("lsinfo \"a\"", "file: a/x.mp3\nTitle: X\nArtist: Y\ndirectory: a/c\n");
    fake.OnCommand("lsinfo \"a/c\"", "file: a/c/z.ogg\n");
    fake.OnCommand("lsinfo \"b\"", "file: s.flac\nTitle: S\n");
    auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(conn);

    auto songs = mpd::ListAllSongs(*conn);
    ASSERT_TRUE(songs.has_value()) << songs.error().message;
    EXPECT_EQ(*songs, (mpd::Reply{{{"file", "a/x.mp3"}, {"Title", "X"}, {"Artist", "Y"}},
                                  {{"file", "a/c/z.ogg"}},
                                  {{"file", "s.flac"}, {"Title", "S"}}}));
    EXPECT_THAT(fake.Received(),
                ElementsAreArray({"listallinfo \"/\"", "lsinfo \"\"", "lsinfo \"a\"",
                                  "lsinfo \"a/c\"", "lsinfo \"b\""}));
  }
}

// Any other refusal, of the listing or of a folder on the walk, ends the reading.
TEST(ListAllSongs, OtherRefusalsEndTheWalk) {
  struct Case {
    const char* name;
    int listingCode;
    std::vector<std::string> received;
  };
  const Case cases[] = {
      {"listing not found", 50, {"listallinfo \"/\""}},
      {"folder not found", 5, {"listallinfo \"/\"", "lsinfo \"\"", "lsinfo \"a\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd fake;
    fake.OnCommand("listallinfo", FakeMpd::Ack(c.listingCode, "refused"));
    fake.OnCommand("lsinfo \"\"", "directory: a\nfile: s.flac\n");
    fake.OnCommand("lsinfo \"a\"", FakeMpd::Ack(50, "No such directory"));
    auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(conn);

    auto songs = mpd::ListAllSongs(*conn);
    ASSERT_FALSE(songs.has_value());
    EXPECT_THAT(fake.Received(), ElementsAreArray(c.received));
    EXPECT_TRUE(conn->Run("ping").has_value());
  }
}

// On a real server the walk gives what the listing gives, pair for pair and in its order,
// over a library of a few hundred folders.
TEST(WalkLibrary, GivesTheListingsSongsInItsOrder) {
  testsupport::TempDir dir;
  auto uris = testsupport::WriteGeneratedDatabase(dir.Path() / "db", 3'000);
  ASSERT_TRUE(uris.has_value()) << uris.error().message;
  auto server = MustStart({.database = dir.Path() / "db"});
  ASSERT_TRUE(server);
  auto conn = Open(*server);
  ASSERT_TRUE(conn);
  auto whole = mpd::ListAllSongs(*conn);
  ASSERT_TRUE(whole.has_value()) << whole.error().message;

  mpd::Reply walked;
  auto count = mpd::WalkLibrary(
      *conn, [&walked](mpd::Attributes& song) { walked.push_back(std::move(song)); });
  ASSERT_TRUE(count.has_value()) << count.error().message;
  EXPECT_EQ(*count, 3'000u);
  EXPECT_EQ(walked, *whole);
  std::set<std::string> folders;  // every artist's folder and every album's within it
  for (const std::string& uri : *uris) {
    folders.insert(uri.substr(0, uri.find('/')));
    folders.insert(uri.substr(0, uri.rfind('/')));
  }
  EXPECT_GT(folders.size(), 200u);
}

// A reply line too long for the client (a 5,000-character title) costs that song's later
// tags, never the listing: reading goes on in windows after the song.
TEST(ListAllSongs, ALineTooLongCostsOnlyItsSong) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", "file: a.mp3\nfile: b.mp3\nArtist: B\nTitle: " +
                                    std::string(5000, 'x') + "\nfile: c.mp3\n");
  fake.OnCommand("find", [](const std::string& line) {
    // Songs c and d, from position 2 on.
    if (line.find("\"2:16386\"") == std::string::npos) return FakeMpd::Ack(2, "bad window");
    return FakeMpd::Ok("file: c.mp3\nfile: d.mp3\n");
  });
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);
  auto songs = mpd::ListAllSongs(*conn);
  ASSERT_TRUE(songs.has_value()) << songs.error().message;
  EXPECT_THAT(Files(*songs), ElementsAreArray({"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  EXPECT_EQ((*songs)[1].Get("Artist"), "B");
  EXPECT_TRUE(conn->Run("ping").has_value());
}

// The line that asks for the library's songs from `start` to `end`.
std::string FindWindow(std::size_t start, std::size_t end) {
  return "find \"(base \\\"\\\")\" \"window\" \"" + std::to_string(start) + ":" +
         std::to_string(end) + "\"";
}

// Each window is asked for before the one before it is parsed: when the first song of a
// window reaches the sink, the server has the next window's request already. A short window
// is the last one asked; after a refused one the windows shrink and go on.
TEST(ListAllSongs, AsksTheNextWindowBeforeParsingTheLast) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t fitsFrom16384;  // the largest window the server sends from song 16,384 on
    // At the first song of a window, the window the server has been asked for already.
    std::vector<std::pair<std::size_t, std::string>> ahead;
    std::vector<std::string> windows;
  };
  const Case cases[] = {
      {"a short last window",
       40'000,
       16'384,
       {{0, FindWindow(16'384, 32'768)}, {16'384, FindWindow(32'768, 49'152)}},
       {"\"0:16384\"", "\"16384:32768\"", "\"32768:49152\""}},
      {"the last window full",
       32'768,
       16'384,
       {{0, FindWindow(16'384, 32'768)}, {16'384, FindWindow(32'768, 49'152)}},
       {"\"0:16384\"", "\"16384:32768\"", "\"32768:49152\""}},
      {"the window asked ahead refused",
       40'000,
       8'192,
       {{0, FindWindow(16'384, 32'768)},
        {16'384, FindWindow(24'576, 32'768)},
        {24'576, FindWindow(32'768, 40'960)}},
       {"\"0:16384\"", "\"16384:32768\"", "\"16384:24576\"", "\"24576:32768\"", "\"32768:40960\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd fake;
    fake.OnCommand("find", [&c](const std::string& line) {
      std::size_t start = 0, end = 0;
      std::sscanf(line.c_str() + line.rfind("\"window\" \""), "\"window\" \"%zu:%zu\"", &start,
                  &end);
      if (start >= 16'384 && end - start > c.fitsFrom16384) return FakeMpd::Drop();
      std::string body;
      for (std::size_t i = start; i < std::min(end, c.count); ++i)
        body += "file: s" + std::to_string(i) + "\n";
      return FakeMpd::Ok(body);
    });
    auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(conn);

    std::size_t handed = 0;
    std::vector<std::string> late;  // windows not asked for by the time they should have been
    auto count = mpd::ListAllSongs(
        *conn,
        [&](mpd::Attributes& song) {
          EXPECT_EQ(song.Get("file"), "s" + std::to_string(handed));
          for (const auto& [at, window] : c.ahead)
            if (at == handed && !fake.WaitForReceived(window, 2s)) late.push_back(window);
          ++handed;
        },
        /*windowsFirst=*/true);
    ASSERT_TRUE(count.has_value()) << count.error().message;
    EXPECT_EQ(*count, c.count);
    EXPECT_THAT(late, IsEmpty());
    EXPECT_THAT(FindWindows(fake), ElementsAreArray(c.windows));
    // Nothing is left on its way: the next request gets its own reply.
    EXPECT_TRUE(conn->Run("ping").has_value());
    EXPECT_EQ(fake.Received().back(), "ping");
  }
}

// A refusal of a window in the middle ends the listing with the server's text, after the
// songs before it; the connection stays in step.
TEST(ListAllSongs, ARefusedMiddleWindowEndsTheListing) {
  FakeMpd fake;
  fake.OnCommand("find", [](const std::string& line) {
    if (line == FindWindow(16'384, 32'768)) return FakeMpd::Ack(50, "the disk is on fire");
    std::string body;
    for (std::size_t i = 0; i < 16'384; ++i) body += "file: s" + std::to_string(i) + "\n";
    return FakeMpd::Ok(body);
  });
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);
  std::size_t handed = 0;
  auto count = mpd::ListAllSongs(
      *conn, [&handed](mpd::Attributes&) { ++handed; }, /*windowsFirst=*/true);
  ASSERT_FALSE(count.has_value());
  EXPECT_THAT(count.error().message, HasSubstr("the disk is on fire"));
  EXPECT_EQ(handed, 16'384u);
  EXPECT_THAT(FindWindows(fake), ElementsAreArray({"\"0:16384\"", "\"16384:32768\""}));
  EXPECT_TRUE(conn->Run("ping").has_value());
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

// A window asked ahead that nobody asks for after all has its reply read and dropped before
// the next request, or, when that reply is lost, the request goes out on a new socket.
TEST(StreamWindow, AReplyAskedAheadNeverReachesAnotherRequest) {
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "read");
    FakeMpd fake;
    fake.OnCommand("playlistinfo \"0:2\"", "file: a\nfile: b\n");
    if (lost)
      fake.OnCommand("playlistinfo \"2:4\"", FakeMpd::Cut("file: c\n"));
    else
      fake.OnCommand("playlistinfo \"2:4\"", "file: c\nfile: d\n");
    fake.OnCommand("status", "state: stop\n");
    auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(conn);

    std::vector<std::string> files;
    auto part = conn->StreamWindow(
        {"playlistinfo", {"0:2"}},
        [&files](mpd::Attributes& song) { files.emplace_back(song.Get("file")); }, 2,
        {"playlistinfo", {"2:4"}});
    ASSERT_TRUE(part.has_value()) << part.error().message;
    EXPECT_THAT(files, ElementsAreArray({"a", "b"}));
    auto status = conn->Run("status");
    ASSERT_TRUE(status.has_value()) << status.error().message;
    ASSERT_EQ(status->size(), 1u);
    EXPECT_EQ((*status)[0].Get("state"), "stop");
    EXPECT_THAT(fake.Received(),
                ElementsAreArray({"playlistinfo \"0:2\"", "playlistinfo \"2:4\"", "status"}));
    EXPECT_EQ(fake.ConnectionCount(), lost ? 2u : 1u);
  }
}

// On real servers over a library of a large collection's shape (discs in folders of their
// own, compilations, songs without titles): the windows, each asked ahead, give what the
// whole listing gives, pair for pair, and the server with its default output buffer refuses
// none of them.
TEST(ListAllSongs, WindowsAskedAheadGiveTheWholeListing) {
  testsupport::TempDir dir;
  auto uris = testsupport::WriteGeneratedDatabase(dir.Path() / "db", 40'000,
                                                  testsupport::LibraryShape::kVaried);
  ASSERT_TRUE(uris.has_value()) << uris.error().message;
  auto roomy = MustStart(
      {.database = dir.Path() / "db", .extraConfig = {R"(max_output_buffer_size "262144")"}});
  auto standard = MustStart({.database = dir.Path() / "db"});
  ASSERT_TRUE(roomy && standard);

  auto whole = mpd::ListAllSongs(*Open(*roomy));
  ASSERT_TRUE(whole.has_value()) << whole.error().message;
  ASSERT_EQ(Files(*whole), *uris);
  mpd::Reply windows;
  auto count = mpd::ListAllSongs(
      *Open(*standard), [&windows](mpd::Attributes& song) { windows.push_back(std::move(song)); },
      /*windowsFirst=*/true);
  ASSERT_TRUE(count.has_value()) << count.error().message;
  EXPECT_EQ(windows, *whole);
  EXPECT_THAT(standard->Log(), Not(HasSubstr(kRefused)));
}

// The queue as the listing: whole while the server sends it, in windows once it refused a
// whole long list, and straight in windows from then on.
TEST(ReadQueue, AQueueTooLargeForOneReplyComesInWindows) {
  FakeMpd fake;
  fake.OnCommand("playlistinfo", [](const std::string& line) {
    if (line == "playlistinfo") return FakeMpd::Drop();  // "Output buffer is full"
    if (line == "playlistinfo \"0:16384\"") return FakeMpd::Ok("file: 1.mp3\nfile: 2.mp3\n");
    return FakeMpd::Ack(2, "bad window");
  });
  auto conn = Open(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
  ASSERT_TRUE(conn);
  for (int read = 0; read < 2; ++read) {
    auto queue = mpd::ReadQueue(*conn);
    ASSERT_TRUE(queue.has_value()) << queue.error().message;
    EXPECT_THAT(Files(*queue), ElementsAreArray({"1.mp3", "2.mp3"}));
  }
  const std::vector<std::string> received = fake.Received();
  EXPECT_EQ(std::count(received.begin(), received.end(), "playlistinfo"), 1);
  EXPECT_EQ(std::count(received.begin(), received.end(), "playlistinfo \"0:16384\""), 2);
}

}  // namespace
