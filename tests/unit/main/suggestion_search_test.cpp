// The search bar's suggestions found a piece of the names at a time: the same best matches
// as one scan of them all, whatever the piece; a newer text or new names start over; what a
// later turn finds is told once.

#include "main/suggestion_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using app::SuggestionSearch;

// The loop's side: what is posted waits until the test runs it.
struct Turns {
  std::vector<std::function<void()>> posted;
  int ready = 0;
  std::string readyFor;

  SuggestionSearch::Post Post() {
    return [this](std::function<void()> f) { posted.push_back(std::move(f)); };
  }
  SuggestionSearch::Ready Ready() {
    return [this](const std::string& text) {
      ++ready;
      readyFor = text;
    };
  }
  // Runs every turn posted, those they post included; how many ran.
  int RunAll() {
    int ran = 0;
    while (!posted.empty()) {
      auto f = std::move(posted.front());
      posted.erase(posted.begin());
      f();
      ++ran;
    }
    return ran;
  }
};

const std::vector<std::string> kTexts = {"Alpha",  "Beta", "Gamma",    "Delta", "Epsilon",
                                         "Zeta",   "Eta",  "Theta",    "Iota",  "Kappa",
                                         "Lambda", "Mu",   "Alphabet", "Tau",   "Omega"};

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

std::vector<std::size_t> Indexes(const fuzzymatch::Matches& matches) {
  std::vector<std::size_t> indexes;
  for (const fuzzymatch::Match& match : matches) indexes.push_back(match.Index);
  return indexes;
}

std::vector<std::size_t> AtOnce(const std::vector<std::string_view>& names, std::string_view text) {
  return Indexes(fuzzymatch::FindTop(text, fuzzymatch::stringSource(names), 3));
}

TEST(SuggestionSearch, PiecesFindWhatOneScanFinds) {
  const std::vector<std::string_view> names = Views(kTexts);
  struct Case {
    std::size_t piece;
    int laterTurns;
  };
  for (const Case c : {Case{100, 0}, Case{15, 0}, Case{4, 3}, Case{1, 14}}) {
    SCOPED_TRACE("piece " + std::to_string(c.piece));
    Turns turns;
    auto search = SuggestionSearch::Make(names, 3, turns.Post(), turns.Ready(), c.piece);
    const fuzzymatch::Matches first = search->For("a");
    EXPECT_EQ(turns.RunAll(), c.laterTurns);
    // Found at once, nothing told; found later, told once.
    EXPECT_EQ(turns.ready, c.laterTurns == 0 ? 0 : 1);
    EXPECT_EQ(Indexes(c.laterTurns == 0 ? first : search->For("a")), AtOnce(names, "a"));
    EXPECT_TRUE(turns.posted.empty()) << "asking again found nothing anew";
  }
}

TEST(SuggestionSearch, ANewerTextOrNewNamesStartOver) {
  std::vector<std::string_view> names = Views(kTexts);
  Turns turns;
  auto search = SuggestionSearch::Make(names, 3, turns.Post(), turns.Ready(), 4);

  // Typed on before the first text's suggestions were found: they are never told, and the
  // last ones found stay on offer meanwhile.
  EXPECT_TRUE(search->For("a").empty());
  ASSERT_EQ(turns.posted.size(), 1u);
  search->For("a");
  EXPECT_EQ(turns.posted.size(), 1u) << "asked again while under way: its turns go on alone";
  EXPECT_TRUE(search->For("al").empty());
  turns.RunAll();
  EXPECT_EQ(turns.ready, 1);
  EXPECT_EQ(turns.readyFor, "al");
  EXPECT_EQ(Indexes(search->For("al")), AtOnce(names, "al"));
  EXPECT_EQ(Indexes(search->For("ta")), AtOnce(names, "al")) << "the last found, meanwhile";

  // The library swapped in while "ta" is looked for: its names are scanned from the start.
  const std::vector<std::string> otherTexts = {"Tango", "Tau", "Alpha", "Totem", "Tiara"};
  std::vector<std::string_view> other = Views(otherTexts);
  std::swap(names, other);
  turns.RunAll();
  EXPECT_EQ(turns.ready, 1) << "the names it scanned are gone";
  EXPECT_TRUE(search->For("ta").empty()) << "nothing found among the names gone is offered";
  turns.RunAll();
  EXPECT_EQ(turns.ready, 2);
  EXPECT_EQ(Indexes(search->For("ta")), AtOnce(names, "ta"));

  // Dropped (the text emptied): the search goes no further.
  search->For("o");
  search->Drop();
  turns.RunAll();
  EXPECT_EQ(turns.ready, 2);
  EXPECT_TRUE(search->For("ta").empty()) << "nothing found for another text is offered";
}

}  // namespace
