// The cover-art cache: the names of its files, and files written whole or not at all.

#include "cache/cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(CacheNames, FollowArtistAndAlbum) {
  cache::SetCacheDir("/c");
  struct Case {
    std::string artist, album, name;
  };
  const Case cases[] = {
      {"Foo/Bar", "Live at Home", "/c/Foo_Bar-Live_at_Home.jpg"},
      {"", "", "/c/UnknownArtist-UnknownAlbum.jpg"},
      {" ", " ", "/c/UnknownArtist-UnknownAlbum.jpg"},
      {"", "X", "/c/-X.jpg"},
      {"A", "", "/c/A-.jpg"},
      // Nothing in a name leads out of the cache directory.
      {"..", "../..", "/c/..-.._...jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cache::GenerateName(c.artist, c.album), c.name) << c.artist << " / " << c.album;
}

TEST(CacheFiles, AppearWholeOrNotAtAll) {
  testsupport::TempDir dir;
  cache::SetCacheDir(dir.Path().string());
  EXPECT_FALSE(cache::Exists("A", "B"));
  const std::string path = cache::GenerateName("A", "B");

  ASSERT_TRUE(cache::WriteFileAtomically(path, "picture", 0666));
  EXPECT_TRUE(cache::Exists("A", "B"));
  EXPECT_EQ(cache::ReadFile(path).value_or(""), "picture");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  // A copy replaces the file at once, with rw-r--r-- before the umask.
  ASSERT_TRUE(cache::WriteFileAtomically((dir.Path() / "source").string(), "other", 0600));
  ASSERT_TRUE(cache::Copy((dir.Path() / "source").string(), path));
  EXPECT_EQ(cache::ReadFile(path).value_or(""), "other");
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);

  // Failures leave nothing behind: a missing source, a missing directory.
  EXPECT_FALSE(cache::Copy((dir.Path() / "missing").string(), path));
  EXPECT_EQ(cache::ReadFile(path).value_or(""), "other");
  EXPECT_FALSE(cache::WriteFileAtomically((dir.Path() / "no/such/dir/x.jpg").string(), "x", 0666));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2);
}

// A name near the file system's limit of 255 bytes (an artist and an album of about 120
// bytes each) is cached too: the temporary file's name must not be longer than the name.
TEST(CacheFiles, ALongNameIsCachedToo) {
  testsupport::TempDir dir;
  cache::SetCacheDir(dir.Path().string());
  const std::string artist(120, 'a');
  const std::string album(120, 'b');
  const std::string path = cache::GenerateName(artist, album);
  ASSERT_EQ(path.size() - dir.Path().string().size() - 1, 245u);

  ASSERT_TRUE(cache::WriteFileAtomically(path, "picture", 0666));
  EXPECT_TRUE(cache::Exists(artist, album));
  EXPECT_EQ(cache::ReadFile(path).value_or(""), "picture");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
