#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mpd/stored_playlists.h"
#include "views/newer_list.h"

namespace {

std::vector<mpd::StoredPlaylist> Named(const std::vector<std::string>& names) {
  std::vector<mpd::StoredPlaylist> playlists;
  for (const std::string& name : names) playlists.push_back({name, {}, {}});
  return playlists;
}

// A newer list keeps the selection on its playlist wherever it moved; where it went, on the
// same row, within the list.
TEST(NewerList, TheSelectionFollowsTheNameElseStaysOnItsRow) {
  struct Case {
    const char* what;
    std::vector<std::string> newer;
    std::optional<std::string> name;
    int row;
    int kept;
  };
  const Case cases[] = {
      {"unchanged", {"a", "b", "c"}, "b", 1, 1},
      {"one added above it", {"a", "aa", "b", "c"}, "b", 1, 2},
      {"one removed above it", {"b", "c"}, "b", 1, 0},
      {"renamed away: the row stays", {"a", "c", "z"}, "b", 1, 1},
      {"removed last: the new last", {"a", "b"}, "c", 2, 1},
      {"nothing selected yet (the loading line)", {"a", "b"}, std::nullopt, 0, 0},
      {"an empty list", {}, "a", 3, 0},
      {"a row before the first", {"a"}, std::nullopt, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(views::KeptRow(Named(c.newer), c.name, c.row), c.kept);
  }
}

// Only a playlist of the same name and the same last change keeps its count until it is
// counted again; a new one, a changed one and one counted already are left as they are.
TEST(NewerList, CountsCarryOverOnlyForUnchangedPlaylists) {
  const std::vector<mpd::StoredPlaylist> older = {
      {"a", "t1", 1}, {"b", "t1", 2}, {"c", "t1", std::nullopt}, {"d", "t1", 4}, {"e", "t1", 5}};
  std::vector<mpd::StoredPlaylist> newer = {{"a", "t1", {}}, {"aa", "t1", {}}, {"b", "t2", {}},
                                            {"c", "t1", {}}, {"d", "t1", 9},   {"e", "t1", {}},
                                            {"f", "t1", {}}};
  views::CarryCounts(older, newer);
  std::vector<std::optional<std::size_t>> counts;
  for (const mpd::StoredPlaylist& playlist : newer) counts.push_back(playlist.songs);
  EXPECT_EQ(counts, (std::vector<std::optional<std::size_t>>{1, std::nullopt, std::nullopt,
                                                             std::nullopt, 9, 5, std::nullopt}));

  std::vector<mpd::StoredPlaylist> fromNothing = {{"a", "t1", {}}};
  views::CarryCounts({}, fromNothing);
  EXPECT_FALSE(fromNothing[0].songs.has_value());
}

}  // namespace
