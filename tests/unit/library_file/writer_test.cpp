// Library files written whole or not at all: in a folder made private for them, over the file
// before, never leaving a half file or a stray one behind when a write stops or fails.

#include "library_file/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::span<const std::byte> BytesOf(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

library_file::Mapping MappingOf(std::string_view text) {
  auto mapping = library_file::Mapping::Anonymous(text.size());
  EXPECT_TRUE(mapping);
  std::memcpy(mapping->Writable().data(), text.data(), text.size());
  return std::move(*mapping);
}

std::string Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

mode_t Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(LibraryFileWriter, WritesTheWholeFileInFoldersMadeForIt) {
  testsupport::TempDir dir;
  const fs::path folder = dir.Path() / "cache" / "nalvo";
  const fs::path path = folder / "library.bin";
  ASSERT_TRUE(library_file::WriteAtomically(path, BytesOf("first")));
  EXPECT_EQ(Content(path), "first");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(dir.Path() / "cache"), 0700u);

  ASSERT_TRUE(library_file::WriteAtomically(path, BytesOf("second, longer")));
  EXPECT_EQ(Content(path), "second, longer");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"library.bin"});
}

TEST(LibraryFileWriter, AStoppedOrFailedWriteLeavesTheFileBeforeAndNothingElse) {
  testsupport::TempDir dir;
  const fs::path path = dir.Write("library.bin", "before");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(library_file::WriteAtomically(path, BytesOf("after"), stop.get_token()));
  EXPECT_EQ(Content(path), "before");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"library.bin"});

  // A folder that cannot be made: a file stands where it belongs.
  const fs::path blocked = dir.Write("blocked", "a file");
  EXPECT_FALSE(library_file::WriteAtomically(blocked / "nalvo" / "library.bin", BytesOf("x")));
  EXPECT_EQ(Content(blocked), "a file");
}

TEST(LibraryFileWriter, WritesOffTheCallersThreadTheLatestFileHandedOver) {
  testsupport::TempDir dir;
  const fs::path path = dir.Path() / "nalvo" / "library.bin";
  {
    library_file::Writer writer;
    writer.Put(path, MappingOf("older"));
    writer.Put(path, MappingOf("newer"));
    writer.Flush();
    EXPECT_EQ(Content(path), "newer");
    // Handed over on the way out: written whole, or not at all.
    writer.Put(path, MappingOf(std::string(8 << 20, 'z')));
  }
  const std::string content = Content(path);
  EXPECT_TRUE(content == "newer" || content == std::string(8 << 20, 'z'));
  EXPECT_EQ(Entries(path.parent_path()), std::vector<std::string>{"library.bin"});
}

}  // namespace
