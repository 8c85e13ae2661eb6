// Finding the browser's place again in a tree listed anew: the folder kept, or the nearest
// one above it, and the selection kept on its entry, or on the row where it stood.

#include "client/tree_place.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/library.h"
#include "mpd/attributes.h"

namespace {

using client::FileNode;

// Builds a library from a listing that has only a "file" attribute per song. The folders come only
// from the slashes in each path, so "A/y/2" yields folders A and A/y holding the song 2.
std::unique_ptr<client::Library> LibraryOf(const std::vector<std::string>& files) {
  mpd::Reply listing;
  for (const std::string& file : files) {
    mpd::Attributes song;
    song.Add("file", file);
    listing.push_back(std::move(song));
  }
  return client::GenerateDirectoryTree(listing);
}

// The folder at `path` ("" for the root).
FileNode& FolderAt(FileNode& root, const std::string& path) {
  // Walks one path component at a time, from the root down. It takes the child whose Path() equals
  // that component alone: for "A/y" it looks for "A" among the root's children, then "y" among A's
  // children.
  FileNode* node = &root;
  std::size_t start = 0;
  while (start < path.size()) {
    // When there is no further slash, find gives npos and min clamps it to the end, so the last
    // component runs to the end of the string. For "A/y" the first pass takes "A" and sets start
    // to 2; the second takes "y" and sets start to 4, which ends the loop.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    FileNode* next = nullptr;
    for (const auto& child : node->Children())
      if (child->Path() == name) next = child.get();
    // A missing component fails the test but returns the deepest folder found so far, so the loop
    // is left instead of dereferencing null.
    EXPECT_NE(next, nullptr) << path;
    if (next == nullptr) break;
    node = next;
    start = slash + 1;
  }
  return *node;
}

TEST(TreePlace, IsFoundAgainInATreeListedAnew) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::string shown;
    std::optional<std::size_t> selected;
    std::vector<std::string> after;
    std::string wantFolder;
    std::size_t wantRow;
  };
  // Each case lists the paths before and after, the folder shown, the selected row (nullopt for
  // none), and the folder and row expected. In the first case x, y and z are rows 0 to 2 of A with
  // y selected; adding w above them puts y on row 2.
  const Case cases[] = {
      {"an entry added above keeps the selection on its entry",
       {"A/x/1", "A/y/2", "A/z/3"}, "A", 1,
       {"A/w/0", "A/x/1", "A/y/2", "A/z/3"}, "A", 2},
      {"the selected entry removed: the one after it takes its row",
       {"A/x/1", "A/y/2", "A/z/3"}, "A", 1,
       {"A/x/1", "A/z/3"}, "A", 1},
      {"the last entry removed: the row stays on the folder's last",
       {"A/x/1", "A/y/2", "A/z/3"}, "A", 2,
       {"A/x/1", "A/y/2"}, "A", 1},
      {"the shown folder removed: one level up, on the row where it stood",
       {"A/x/1", "A/y/2", "A/z/3"}, "A/y", 0,
       {"A/x/1", "A/z/3"}, "A", 1},
      {"two levels gone: the nearest folder still there",
       {"A/q/r/1", "B/2"}, "A/q/r", 0,
       {"B/2", "C/3"}, "", 0},
      {"a folder that became a song: one level up, on the song",
       {"A/x/1", "A/y/2"}, "A/y", 0,
       {"A/x/1", "A/y"}, "A", 1},
      {"new folders around the way: the same folder and entry",
       {"A/B/1", "A/B/2"}, "A/B", 1,
       {"0/9", "A/0/8", "A/B/0", "A/B/1", "A/B/2"}, "A/B", 2},
      {"the whole library gone: the root, its first row",
       {"A/1"}, "", 0,
       {}, "", 0},
      {"no selection: the folder's first row",
       {"A/x/1", "A/y/2"}, "A", std::nullopt,
       {"A/w/0", "A/x/1", "A/y/2"}, "A", 0},
      {"a selection past the entries names none",
       {"A/x/1", "A/y/2"}, "A", 7,
       {"A/w/0", "A/x/1", "A/y/2"}, "A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = LibraryOf(c.before);
    auto after = LibraryOf(c.after);
    // The place is taken from the old library and looked up in a separately built new one, so it
    // cannot hold a node of the new tree.
    const client::TreePlace place = client::PlaceOf(FolderAt(before->Root(), c.shown), c.selected);
    const client::FoundPlace found = client::FindPlace(after->Root(), place);
    // The folder is compared by address with the node that FolderAt finds in the new tree, not by
    // name.
    EXPECT_EQ(found.folder, &FolderAt(after->Root(), c.wantFolder));
    EXPECT_EQ(found.row, c.wantRow);
  }
}

}  // namespace
