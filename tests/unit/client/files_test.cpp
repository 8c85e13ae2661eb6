/*
 * Tests the file tree that GenerateDirectoryTree builds by splitting each file value at slashes.
 * The tests cover node shapes for edge cases, parent links, nodes staying in place when siblings
 * are added, and the display strings of FileNodes. They also compare the tree with a plain linear
 * builder on random listings. Dump renders a tree as indented text so whole trees compare as
 * strings, and it checks every child's parent pointer along the way.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "client/files.h"
#include "client/library.h"
#include "client/text_store.h"
#include "mpd/attributes.h"

namespace {

using client::FileNode;
using client::FileNodes;
using client::GenerateDirectoryTree;

// A null title leaves the Title tag out altogether, which differs from an empty title.
mpd::Reply Listing(std::initializer_list<std::pair<const char*, const char*>> songs) {
  mpd::Reply reply;
  for (auto [file, title] : songs) {
    mpd::Attributes a;
    a.Add("file", file);
    if (title) a.Add("Title", title);
    reply.push_back(std::move(a));
  }
  return reply;
}

// The tree as indented text: "Path|AbsolutePath|Title" per node, children below.
void Dump(const FileNode& node, int depth, std::string& out) {
  for (const auto& child : node.Children()) {
    out += std::string(depth * 2, ' ') + std::string(child->Path()) + "|" + child->AbsolutePath() +
           "|" + std::string(child->Title()) + "\n";
    // Because this check runs at every node, each Dump also verifies the parent links of the whole
    // tree.
    EXPECT_EQ(child->Parent(), &node) << child->AbsolutePath();
    Dump(*child, depth + 1, out);
  }
}

std::string Dump(const FileNode& root) {
  std::string out;
  Dump(root, 0, out);
  return out;
}

TEST(DirectoryTree, Shapes) {
  struct Case {
    const char* name;
    mpd::Reply listing;
    const char* want;
  };
  // A node takes the title of the song that created it. In the first case a and a/b carry X, and
  // the later song Z passing through them does not change that. An empty segment has an empty
  // Path, while its AbsolutePath ends in a slash, as in "a/".
  const Case cases[] = {
      {"siblings keep first-appearance order",
       Listing({{"a/b/x.mp3", "X"}, {"a/c/y.mp3", "Y"}, {"a/b/z.mp3", "Z"}}),
       "a|a|X\n"
       "  b|a/b|X\n"
       "    x.mp3|a/b/x.mp3|X\n"
       "    z.mp3|a/b/z.mp3|Z\n"
       "  c|a/c|Y\n"
       "    y.mp3|a/c/y.mp3|Y\n"},
      {"top-level song", Listing({{"s.flac", "S"}}), "s.flac|s.flac|S\n"},
      {"case differs gives two nodes", Listing({{"A.mp3", "1"}, {"a.mp3", "2"}}),
       "A.mp3|A.mp3|1\na.mp3|a.mp3|2\n"},
      {"missing title is empty", Listing({{"d/t.ogg", nullptr}}), "d|d|\n  t.ogg|d/t.ogg|\n"},
      {"doubled slash gives an empty segment without separator", Listing({{"a//b", "T"}}),
       "a|a|T\n  |a/|T\n    b|a/b|T\n"},
      {"leading slash", Listing({{"/x", "T"}}), "||T\n  x|x|T\n"},
      {"trailing slash", Listing({{"x/", "T"}}), "x|x|T\n  |x/|T\n"},
      {"empty file value", Listing({{"", "T"}}), "||T\n"},
      {"empty listing", mpd::Reply{}, ""},
  };
  // Whatever the listing, the root has an empty Path and AbsolutePath and no parent.
  for (const Case& c : cases) {
    auto library = GenerateDirectoryTree(c.listing);
    const FileNode& root = library->Root();
    EXPECT_EQ(root.Path(), "");
    EXPECT_EQ(root.AbsolutePath(), "");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(Dump(root), c.want) << c.name;
  }
}

// The node's first child; the test fails (and gets the node itself) when it has none.
FileNode* FirstChild(FileNode* node) {
  const auto children = node->Children();
  EXPECT_FALSE(children.empty()) << node->AbsolutePath();
  // Returning the node itself keeps later calls from dereferencing null after the failure is
  // recorded.
  return children.empty() ? node : children.front().get();
}

TEST(DirectoryTree, WalkingDownAndUpKeepsTheTreeWhole) {
  auto library = GenerateDirectoryTree(Listing({{"a/b/x", "X"}}));
  FileNode* root = &library->Root();
  FileNode* dir = root;
  // dir is now a/b, two levels below the root.
  dir = FirstChild(FirstChild(dir));
  // Siblings added after the deeper nodes exist must not move them.
  client::TextStore names;
  // This adds 1000 siblings of a at the root and 1000 siblings of b under a, enough to force the
  // child containers to grow.
  for (int i = 0; i < 1000; ++i) root->AddChildren(names.Keep("n" + std::to_string(i)), "");
  for (int i = 0; i < 1000; ++i)
    FirstChild(root)->AddChildren(names.Keep("m" + std::to_string(i)), "");
  // The test passes only if dir still names a/b and its parent chain still reaches the root after
  // the additions.
  EXPECT_EQ(dir->AbsolutePath(), "a/b");
  dir = dir->Parent()->Parent();
  EXPECT_EQ(dir, root);
  // The count is a plus the 1000 added nodes.
  EXPECT_EQ(dir->Children().size(), 1001u);
  EXPECT_EQ(FirstChild(dir)->Children().size(), 1001u);
}

TEST(DirectoryTree, FileNodesOfferPathForDirectoriesAndTitleForSongs) {
  auto library =
      GenerateDirectoryTree(Listing({{"dir/song.mp3", "Song"}, {"untitled.mp3", nullptr}}));
  FileNode* root = &library->Root();
  // A directory shows its path segment and a song shows its title, so the untitled song shows an
  // empty string.
  FileNodes nodes(root->Children());
  ASSERT_EQ(nodes.Len(), 2u);
  EXPECT_EQ(nodes.String(0), "dir");
  EXPECT_EQ(nodes.String(1), "");
  EXPECT_EQ(FileNodes(FirstChild(root)->Children()).String(0), "Song");
  EXPECT_EQ(FileNodes(GenerateDirectoryTree({})->Root().Children()).Len(), 0u);
}

// The indexed build against the plain rule: scan the children in order, first equal Path
// wins, otherwise append. Random paths over a tiny alphabet give many shared prefixes,
// empty segments and revisits of earlier directories; paths from a pool of names give
// directories wide enough to need an index of their own.
FileNode* ReferenceInsert(FileNode& root, client::TextStore& text, std::string_view file,
                          std::string_view title) {
  FileNode* current = &root;
  std::size_t start = 0;
  while (true) {
    // A path with no slash is a single segment; "a//b" yields a, then an empty segment, then b.
    const std::size_t slash = file.find('/', start);
    const std::string_view seg = file.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    FileNode* found = nullptr;
    for (auto& child : current->Children())
      if (child->Path() == seg) {
        found = child.get();
        break;
      }
    // A new node takes the current song's title, which is why a directory keeps the title of the
    // first song that made it.
    current = found ? found : &current->AddChildren(text.Keep(seg), text.Keep(title));
    if (slash == std::string_view::npos) return current;
    start = slash + 1;
  }
}

TEST(DirectoryTree, MatchesLinearReferenceOnRandomListings) {
  // The fixed seed makes every round reproducible.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    mpd::Reply listing;
    client::TextStore text;
    FileNode reference;
    const int songs = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < songs; ++i) {
      std::string file;
      // Even rounds build up to 7 characters from a, b and slash. Odd rounds join 1 to 3 names
      // from n0 to n59, and about one segment in twenty is empty.
      if (round % 2 == 0) {
        const int length = static_cast<int>(rng() % 8);
        for (int j = 0; j < length; ++j) file += "ab/"[rng() % 3];
      } else {
        const int depth = 1 + static_cast<int>(rng() % 3);
        for (int j = 0; j < depth; ++j)
          file += (j ? "/" : "") + (rng() % 20 ? "n" + std::to_string(rng() % 60) : "");
      }
      const std::string title = "t" + std::to_string(i);
      mpd::Attributes a{{"file", file}, {"Title", title}};
      listing.push_back(a);
      ReferenceInsert(reference, text, file, title);
    }
    // Both builders get the same listing and must give identical dumps, with the same order and
    // the same titles.
    EXPECT_EQ(Dump(GenerateDirectoryTree(listing)->Root()), Dump(reference)) << "round " << round;
  }
}

}  // namespace
