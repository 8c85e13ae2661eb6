#include "client/library_filer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "client/artist_tree.h"
#include "client/files.h"
#include "client/library.h"
#include "mpd/attributes.h"

namespace {

using client::FileNode;
using client::Library;
using client::LibraryFiler;

// A listing of `songs` songs in folders of ten, by twenty artists, with repeated and
// missing tags here and there.
mpd::Reply Listing(std::size_t songs) {
  mpd::Reply listing;
  for (std::size_t i = 0; i < songs; ++i) {
    const std::string n = std::to_string(i);
    mpd::Attributes song{{"file", "a" + std::to_string(i % 20) + "/b" + std::to_string(i / 10) +
                                      "/" + n + ".flac"},
                         {"Artist", "Artist " + std::to_string(i % 20)},
                         {"Album", "Album " + std::to_string(i / 10)},
                         {"Track", n}};
    if (i % 7 != 0) song.Add("Title", "Title " + n);
    if (i % 11 == 0) song.Add("Title", "Again " + n);
    listing.push_back(std::move(song));
  }
  return listing;
}

// The tree as indented text, one "path|title" line per node.
void Dump(const FileNode& node, int depth, std::string& out) {
  for (const auto& child : node.Children()) {
    out += std::string(depth * 2, ' ') + child->AbsolutePath() + "|" +
           std::string(child->Title()) + "\n";
    Dump(*child, depth + 1, out);
  }
}

std::string Describe(Library& library) {
  std::string out;
  Dump(library.Root(), 0, out);
  for (const std::string_view word : client::ConvertToArray(library.Artists()))
    out.append(word).append("\n");
  return out + std::to_string(library.Songs());
}

// Filed on the filer's thread, in batches (sizes around and across a batch's edge), the
// library is the one filed song by song on the caller's. A thread that stays hands the
// library over just the same at Wait, and the library may go before its filer.
TEST(LibraryFiler, FilesWhatFilingInPlaceFiles) {
  for (const bool stay : {false, true}) {
    for (const std::size_t songs : {0u, 1u, 255u, 256u, 257u, 3000u}) {
      SCOPED_TRACE(std::to_string(songs) + (stay ? " songs, the thread staying" : " songs"));
      const mpd::Reply listing = Listing(songs);
      auto expected = client::GenerateDirectoryTree(listing);

      auto library = std::make_unique<Library>();
      std::thread::id filing;
      LibraryFiler filer(*library, {.stay = stay,
                                    .onThread = [&filing] { filing = std::this_thread::get_id(); }});
      for (mpd::Attributes song : listing) filer.Add(song);
      filer.Wait();
      EXPECT_NE(filing, std::thread::id()) << "onThread ran before the filing";
      EXPECT_NE(filing, std::this_thread::get_id());
      EXPECT_EQ(Describe(*library), Describe(*expected));
      filer.Wait();  // a second Wait returns at once
      library.reset();
    }
  }
}

// A listing that fails half-way leaves the filer without Wait: it stops without hanging, and
// no more than it was handed is filed.
TEST(LibraryFiler, StopsCleanlyWithoutWait) {
  const mpd::Reply listing = Listing(1000);
  for (const bool stay : {false, true}) {
    SCOPED_TRACE(stay ? "the thread staying" : "the thread leaving");
    auto library = std::make_unique<Library>();
    {
      LibraryFiler filer(*library, {.stay = stay});
      for (mpd::Attributes song : listing) filer.Add(song);
    }
    EXPECT_LE(library->Songs(), listing.size());
  }
}

}  // namespace
