// A folder's rows made as the table asks for them: a folder by its name, a song by its
// title, artist and album or, without a title, by its file name; nothing once another library
// has taken the folder's one's place.

#include "views/folder_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/library.h"
#include "globals/globals.h"
#include "views/view.h"

namespace {

using views::FolderRows;

std::unique_ptr<client::Library> LibraryOf(const std::vector<std::string>& files) {
  mpd::Reply listing;
  for (const std::string& file : files) {
    mpd::Attributes song;
    song.Add("file", file);
    listing.push_back(std::move(song));
  }
  return client::GenerateDirectoryTree(listing);
}

// What the server says of a song: its tags, or nothing (empty: no title).
core::Result<mpd::Reply> Tags(const std::string& title) {
  mpd::Attributes song;
  if (!title.empty()) {
    song.Add("Title", title);
    song.Add("Artist", "Ar");
    song.Add("Album", "Al");
  }
  return mpd::Reply{std::move(song)};
}

// Restores the library in use after the test.
struct InUse {
  explicit InUse(std::unique_ptr<client::Library> library) {
    saved = std::exchange(globals::SongLibrary, std::move(library));
  }
  ~InUse() { globals::SongLibrary = std::move(saved); }
  std::unique_ptr<client::Library> saved;
};

TEST(FolderRows, EachEntryShowsAsTheFileViewShowsIt) {
  InUse inUse(LibraryOf({"Artist/a.flac", "song.flac", "untitled.flac"}));
  const auto entries = globals::SongLibrary->Root().Children();
  ASSERT_EQ(entries.size(), 3u);
  std::vector<core::Result<mpd::Reply>> tags;
  for (const auto& entry : entries)
    tags.push_back(entry->IsDirectory()           ? core::Result<mpd::Reply>(core::Fail("a folder"))
                   : entry->Path() == "song.flac" ? Tags("Song")
                                                  : Tags(""));
  const FolderRows rows(globals::SongLibrary.get(), entries, std::move(tags), 60);

  EXPECT_EQ(rows.GetRowCount(), 3);
  EXPECT_EQ(rows.GetColumnCount(), 3) << "a song shows its tags";
  const views::ViewColors& colors = views::Colors();
  for (int row = 0; row < 3; ++row) {
    const std::string name(entries[static_cast<std::size_t>(row)]->Path());
    SCOPED_TRACE(name);
    const auto cell = rows.GetCell(row, 0);
    ASSERT_NE(cell, nullptr);
    if (name == "Artist") {
      EXPECT_EQ(cell->Text, "Artist");
      EXPECT_EQ(cell->Color, colors.yellow);
      EXPECT_EQ(rows.GetCell(row, 1), nullptr);
    } else if (name == "song.flac") {
      EXPECT_TRUE(cell->Text.starts_with("Song ")) << cell->Text;  // padded to a third
      EXPECT_EQ(cell->Color, colors.green);
      ASSERT_NE(rows.GetCell(row, 2), nullptr);
      EXPECT_EQ(rows.GetCell(row, 2)->Text, "Al");
    } else {
      EXPECT_EQ(cell->Text, "untitled.flac");
      EXPECT_EQ(cell->Color, colors.blue);
    }
  }

  // Another library in use: the entries may be gone, and nothing of them is shown.
  InUse other(LibraryOf({"Other/b.flac"}));
  EXPECT_EQ(rows.GetCell(0, 0), nullptr);
}

TEST(FolderRows, FoldersAndUntitledSongsAloneTakeOneColumn) {
  InUse inUse(LibraryOf({"A/x.flac", "B/y.flac", "z.flac"}));
  const auto entries = globals::SongLibrary->Root().Children();
  std::vector<core::Result<mpd::Reply>> tags(entries.size(), core::Fail("a folder"));
  const FolderRows rows(globals::SongLibrary.get(), entries, std::move(tags), 60);
  EXPECT_EQ(rows.GetColumnCount(), 1);
  const FolderRows none(globals::SongLibrary.get(), {}, {}, 60);
  EXPECT_EQ(none.GetColumnCount(), 0);
  EXPECT_EQ(none.GetRowCount(), 0);
}

}  // namespace
