// A library listed anew put in place on the loop: the browser stays on its folder and entry
// in the file view and in the live filter, the index and the word list come with it, and
// the old ones are handed back whole.

#include "main/library_swap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/indexed_library.h"
#include "client/library.h"
#include "fuzzymatch/fuzzymatch.h"
#include "globals/globals.h"
#include "mpd/attributes.h"
#include "ui/app.h"
#include "ui/library_load.h"
#include "views/buff_search_view.h"
#include "views/file_view.h"
#include "views/playlist_view.h"
#include "views/view.h"

namespace {

client::IndexedLibrary Indexed(const std::vector<std::string>& files) {
  mpd::Reply listing;
  for (const std::string& file : files) {
    mpd::Attributes song;
    song.Add("file", file);
    song.Add("Title", file.substr(file.rfind('/') + 1));
    song.Add("Artist", file.substr(0, file.find('/')));
    listing.push_back(std::move(song));
  }
  return client::IndexLibrary(client::GenerateDirectoryTree(listing));
}

client::FileNode* Child(const client::FileNode& folder, const std::string& name) {
  for (const auto& child : folder.Children())
    if (child->Path() == name) return child.get();
  return nullptr;
}

class LibrarySwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::Ui = ui::NewApplication();
    client::IndexedLibrary first = Indexed({"A/ant", "A/bee", "A/cat", "A/dog", "B/eel"});
    app::InstallLibrary(first);
    ui::LIBRARY().SetReady();  // a library listed before: the swaps here are relistings
    globals::DirTree = Child(globals::SongLibrary->Root(), "A");
  }
  void TearDown() override {
    globals::Matches.clear();
    globals::DirTree = nullptr;
    client::IndexedLibrary none;
    app::InstallLibrary(none);
    ui::LIBRARY().Reset();
    globals::Ui.reset();
  }
  static widgets::Table& table() { return *globals::Ui->ExpandedView; }
  // The name of the entry the file view's selection names.
  static std::string Selected() {
    return std::string(globals::DirTree->Children()[table().GetSelection().first]->Path());
  }
};

TEST_F(LibrarySwapTest, TheFileViewKeepsItsEntryInView) {
  views::SetCurrentView(views::FILE_VIEW);
  table().Select(2, 0);  // cat
  table().SetOffset(1, 0);
  const client::Library* old = globals::SongLibrary.get();
  client::IndexedLibrary listed = Indexed({"A/aardvark", "A/ant", "A/bee", "A/cat", "C/fox"});

  app::SwapLibrary(*globals::Ui, listed);

  EXPECT_EQ(globals::DirTree->AbsolutePath(), "A");
  EXPECT_EQ(Selected(), "cat");
  EXPECT_EQ(table().GetOffset().first, 1) << "the rows stay where they were scrolled";
  // The index and the word list are the new library's; the old ones came back whole.
  EXPECT_TRUE(client::ARTIST_TREE.contains("C"));
  EXPECT_FALSE(client::ARTIST_TREE.contains("B"));
  EXPECT_EQ(listed.library.get(), old);
  EXPECT_TRUE(listed.artists.contains("B"));
  EXPECT_EQ(listed.words.size(), client::ConvertToArray(listed.artists).size());

  // Entries above it gone: the rows scroll back as far as the selection needs.
  table().SetOffset(3, 0);
  client::IndexedLibrary fewer = Indexed({"A/cat", "A/dog"});
  app::SwapLibrary(*globals::Ui, fewer);
  EXPECT_EQ(Selected(), "cat");
  EXPECT_EQ(table().GetOffset().first, 0);
}

TEST_F(LibrarySwapTest, TheFilterRanksAgainAndKeepsItsEntry) {
  views::SetCurrentView(views::BUFF_SEARCH_VIEW);
  globals::Ui->SearchBar->SetText("a");
  globals::Matches =
      fuzzymatch::FindFrom("a", client::FileNodes(globals::DirTree->Children()));
  // The match "cat", wherever it ranks.
  int cat = 0;
  while (globals::Matches[static_cast<std::size_t>(cat)].Str != "cat") ++cat;
  table().Select(cat, 0);
  client::IndexedLibrary listed = Indexed({"A/ant", "A/bee", "A/cat", "A/dog", "A/a"});

  app::SwapLibrary(*globals::Ui, listed);

  const fuzzymatch::Matches want =
      fuzzymatch::FindFrom("a", client::FileNodes(globals::DirTree->Children()));
  ASSERT_EQ(globals::Matches.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(globals::Matches[k].Str, want[k].Str);
  const auto row = static_cast<std::size_t>(table().GetSelection().first);
  ASSERT_LT(row, globals::Matches.size());
  EXPECT_EQ(globals::Matches[row].Str, "cat");
}

TEST_F(LibrarySwapTest, ElsewhereOnlyTheFolderMoves) {
  views::SetCurrentView(views::PLAYLIST_VIEW);
  table().Select(7, 0);
  table().SetOffset(3, 0);
  client::IndexedLibrary listed = Indexed({"B/eel", "B/fox"});

  app::SwapLibrary(*globals::Ui, listed);

  EXPECT_EQ(globals::DirTree, &globals::SongLibrary->Root()) << "A is gone";
  EXPECT_EQ(table().GetSelection().first, 7);
  EXPECT_EQ(table().GetOffset().first, 3);
}

}  // namespace
