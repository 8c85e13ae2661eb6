// The cover drawn by the terminal itself, without X11: nalvo asks the terminal at start-up,
// and a terminal that answers the graphics query (or lists sixel in its attributes) gets the
// picture's bytes over the image box after a frame, again after a resize, and the delete
// command when the song stops. libvterm shows none of the picture protocols, so the raw
// output is read and checked against them; its screen shows that nothing of them turned into
// characters. A terminal that answers nothing, or any terminal when asked for symbols, gets
// the cover as block symbols in the image box's cells, which the emulator's screen shows.

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <csignal>
#include <string>

#include "e2e/e2e_support.h"
#include "support/library_builder.h"
#include "support/picture_sequences.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// A song with `cover` (a fixture's name or a path), playing on repeat so that it stays
// current.
std::function<core::Result<void>(testsupport::RealMpd&)> PlayPictureSong(std::string cover) {
  return [cover](testsupport::RealMpd& mpd) -> core::Result<void> {
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), {.path = "Pictures/One.mp3",
                                                                     .title = "One",
                                                                     .artist = "Pictures",
                                                                     .album = "One",
                                                                     .cover = cover});
        !written)
      return written;
    if (auto updated = mpd.Update(); !updated) return updated;
    return Commands(mpd, {"add \"Pictures/One.mp3\"", "repeat 1", "single 1", "play 0"});
  };
}

// nalvo without an X server in a terminal of 9 × 15-pixel cells that answers `answer` to
// the graphics query (nothing at all when `silent`); `config` and `env` add to its own.
std::unique_ptr<Session> Start(const testsupport::TempDir& cache, std::string answer,
                               bool silent = false, std::string cover = "cover.jpg",
                               std::vector<std::string> config = {},
                               std::map<std::string, std::optional<std::string>> env = {}) {
  config.push_back("CACHE_DIR = \"" + cache.Path().string() + "\"");
  env.insert({{"DISPLAY", std::nullopt}, {"WINDOWID", std::nullopt}, {"TMUX", std::nullopt}});
  auto session = StartSession({
      .prepare = PlayPictureSong(std::move(cover)),
      .config = std::move(config),
      .env = std::move(env),
      .cellWidth = 9,
      .cellHeight = 15,
      .answers = answer.empty() ? std::vector<std::pair<std::string, std::string>>{}
                                : std::vector{std::pair{std::string(kQuery), answer}},
      .silent = silent,
  });
  EXPECT_TRUE(session) << session.error().message;
  return session ? std::move(*session) : nullptr;
}

// Nothing of the graphics shows as text.
void ExpectNoStrayText(const testsupport::PtyTerminal& nalvo) {
  for (const char* stray : {"Gi=", "a=T", "AAAA", "tmux", "q\"1"})
    EXPECT_EQ(nalvo.Text().find(stray), std::string::npos) << stray << "\n" << nalvo.Text();
}

bool Wrote(const testsupport::PtyTerminal& nalvo, std::string_view bytes, std::size_t from = 0) {
  return nalvo.Output().find(bytes, from) != std::string::npos;
}

// What a well-formed picture of `find`'s kind, written with the cursor moved to `cell`
// (CUP) after the cursor was saved, looks like in `nalvo`'s output from `from`: found, ended
// inside the synchronized update it went with, the cursor restored right after it.
template <typename Find>
testing::AssertionResult PictureAt(const testsupport::PtyTerminal& nalvo, std::string_view cell,
                                   Find find, std::size_t from = 0) {
  const std::string& out = nalvo.Output();
  const std::string start =
      "\x1b"
      "7" +
      std::string(cell);
  const std::size_t at = out.find(start, from);
  if (at == std::string::npos) return testing::AssertionFailure() << "no picture at " << cell;
  std::string error;
  const auto picture = find(out, at, &error);
  if (!picture || picture->start != at + start.size())
    return testing::AssertionFailure() << "not well formed: " << error;
  if (out.compare(picture->end, 2,
                  "\x1b"
                  "8") != 0)
    return testing::AssertionFailure() << "the cursor is not restored after it";
  constexpr std::string_view kUpdateEnd = "\x1b[?2026l";
  const std::size_t bracket = out.rfind("\x1b[?2026", at);
  if (bracket == std::string::npos || out[bracket + 7] != 'h' ||
      out.find(kUpdateEnd, at) < picture->end)
    return testing::AssertionFailure() << "not inside its frame's synchronized update";
  return testing::AssertionSuccess();
}

// Waits until a picture written at `cell` has come with the whole of its update.
bool WaitPicture(testsupport::PtyTerminal& nalvo, std::string_view cell, std::size_t from = 0) {
  return nalvo.WaitUntil([&] {
    const std::size_t at = nalvo.Output().find(
        "\x1b"
        "7" +
            std::string(cell),
        from);
    return at != std::string::npos && Wrote(nalvo, "\x1b[?2026l", at);
  });
}

TEST(TerminalCover, AKittyTerminalGetsTheCoverOverTheImageBox) {
  testsupport::TempDir cache;
  auto session = Start(cache, "\x1b_Gi=31;OK\x1b\\");
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;

  // The image box is 17 × 9 cells at row 10 of 24: its inside, 15 × 7 cells from cell
  // (1, 11), is 135 × 105 pixels; the cursor is kept around the picture.
  ASSERT_TRUE(WaitPicture(nalvo, "\x1b[12;2H")) << "no picture";
  EXPECT_TRUE(PictureAt(nalvo, "\x1b[12;2H", testsupport::FindKitty));
  const auto kitty = testsupport::FindKitty(nalvo.Output());
  ASSERT_TRUE(kitty);
  EXPECT_EQ(kitty->keys.at("s"), "135");
  EXPECT_EQ(kitty->keys.at("v"), "105");
  EXPECT_EQ(kitty->keys.at("i"), "7");

  // A larger terminal moves the box down: the picture is sent again at its new place.
  nalvo.Resize(100, 30);
  ASSERT_TRUE(WaitPicture(nalvo, "\x1b[18;2H")) << "the picture did not follow the box";
  EXPECT_TRUE(PictureAt(nalvo, "\x1b[18;2H", testsupport::FindKitty));

  // Nothing plays: the picture is deleted.
  const std::size_t before = nalvo.Output().size();
  ASSERT_TRUE(session->mpd->Command("clear"));
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Wrote(nalvo, "\x1b_Ga=d,d=I,i=7,q=2\x1b\\", before); }))
      << "the picture stayed";
  ExpectNoStrayText(nalvo);
  ExpectQuitsOnCtrlC(nalvo);
}

// Every way out while a picture may be shown deletes it before the alternate screen is
// left, or it would stay on the terminal over whatever comes next.
TEST(TerminalCover, AKittyPictureIsDeletedOnEveryWayOut) {
  constexpr std::string_view kDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
  constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
  for (const int signo : {0, SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(signo == 0 ? std::string("Ctrl-C") : "signal " + std::to_string(signo));
    testsupport::TempDir cache;
    auto session = Start(cache, "\x1b_Gi=31;OK\x1b\\");
    ASSERT_TRUE(session);
    testsupport::PtyTerminal& nalvo = *session->nalvo;
    ASSERT_TRUE(nalvo.WaitUntil([&] { return Wrote(nalvo, "\x1b_Ga=T"); })) << "no picture";
    if (signo == 0) {
      ExpectQuitsOnCtrlC(nalvo);
    } else {
      nalvo.Signal(signo);
      ASSERT_TRUE(nalvo.WaitExit()) << nalvo.Text();
      EXPECT_EQ(nalvo.TermSignal(), signo);
    }
    const std::string& out = nalvo.Output();
    const std::size_t picture = out.rfind("\x1b_Ga=T");
    const std::size_t deleted = out.find(kDeleteAll, picture);
    ASSERT_NE(deleted, std::string::npos) << "the picture stayed";
    EXPECT_LT(deleted, out.find(kLeaveAltScreen, picture));
  }
}

TEST(TerminalCover, ASixelTerminalGetsTheCoverInBands) {
  testsupport::TempDir cache;
  // The attributes list 4: sixel. libvterm's own attributes come after and change nothing.
  auto session = Start(cache, "\x1b[?62;4;22c");
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(WaitPicture(nalvo, "\x1b[12;2H")) << "no picture";
  EXPECT_TRUE(PictureAt(nalvo, "\x1b[12;2H", testsupport::FindSixel));
  const auto sixel = testsupport::FindSixel(nalvo.Output());
  ASSERT_TRUE(sixel);
  EXPECT_EQ(sixel->width, 135);
  EXPECT_GT(sixel->height, 105 - 6);
  EXPECT_FALSE(sixel->palette.empty());
  EXPECT_FALSE(Wrote(nalvo, "\x1b_Ga=T"));
  ExpectNoStrayText(nalvo);
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(TerminalCover, ItermInlineImagesGoOverTheImageBoxWhenAskedFor) {
  testsupport::TempDir cache;
  auto session = Start(cache, "", false, "cover.jpg", {"COVER_ART_PROTOCOL = \"iterm\""});
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(WaitPicture(nalvo, "\x1b[12;2H")) << "no picture";
  EXPECT_TRUE(PictureAt(nalvo, "\x1b[12;2H", testsupport::FindIterm));
  const auto iterm = testsupport::FindIterm(nalvo.Output());
  ASSERT_TRUE(iterm);
  EXPECT_EQ(iterm->arguments.at("width"), "15");
  EXPECT_EQ(iterm->arguments.at("height"), "7");
  EXPECT_EQ(nalvo.Text().find("1337"), std::string::npos) << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

// A 64 × 64 PNG, the left half red and the right half blue, in `dir`.
std::string RedBlueCover(const testsupport::TempDir& dir) {
  std::vector<unsigned char> pixels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      pixels.insert(pixels.end(), x < 32 ? std::initializer_list<unsigned char>{255, 0, 0}
                                         : std::initializer_list<unsigned char>{0, 0, 255});
  const std::string path = (dir.Path() / "red-blue.png").string();
  EXPECT_TRUE(stbi_write_png(path.c_str(), 64, 64, 3, pixels.data(), 64 * 3));
  return path;
}

// 'r' for a red cell, 'b' for a blue one, as the user sees it (a space shows its background,
// a block symbol mostly its foreground), in a colour the screen uses only for pictures (RGB
// with `rgb`, else the palette past its sixteen basic colours); '?' for anything else.
char Shade(const testsupport::EmulatedCell& cell, bool rgb) {
  const term::Color shown = cell.text == " " ? cell.background : cell.foreground;
  if (rgb ? !shown.IsRgb() : !shown.IsPalette() || shown.Index() < 16) return '?';
  const auto [r, g, b] = shown.RGB();
  if (r > 200 && g < 60 && b < 60) return 'r';
  if (b > 200 && r < 60 && g < 60) return 'b';
  return '?';
}

// The cover in the inside of the image box whose top row is `top`: its left column red, its
// right column blue, in RGB colours (`rgb`) or the palette's; and not a cell of either
// colour anywhere else on the screen.
Condition SymbolsInBox(const testsupport::PtyTerminal& nalvo, int top, bool rgb) {
  return {"the cover in symbols in the box from row " + std::to_string(top), [&nalvo, top, rgb] {
            for (int y = 0; y < nalvo.Screen().Rows(); ++y)
              for (int x = 0; x < nalvo.Screen().Cols(); ++x) {
                const testsupport::EmulatedCell cell = nalvo.Cell(x, y);
                const bool inside = x >= 1 && x <= 15 && y > top && y <= top + 7;
                const char shade = Shade(cell, rgb);
                if (!inside && shade != '?') return false;
                if (inside && x == 1 && shade != 'r') return false;
                if (inside && x == 15 && shade != 'b') return false;
              }
            return true;
          }};
}

// The image box from row `top` without a picture: only spaces on the default background.
Condition EmptyBox(const testsupport::PtyTerminal& nalvo, int top) {
  return {"an empty box from row " + std::to_string(top), [&nalvo, top] {
            for (int y = top + 1; y <= top + 7; ++y)
              for (int x = 1; x <= 15; ++x) {
                const testsupport::EmulatedCell cell = nalvo.Cell(x, y);
                if (cell.text != " " || !cell.background.IsDefault()) return false;
              }
            return Cells(nalvo, 0, top, 17) == "┌───────────────┐";
          }};
}

TEST(TerminalCover, SymbolsPaintTheCoverIntoTheBoxsCellsInTruecolour) {
  testsupport::TempDir cache;
  auto session = Start(cache, "", false, RedBlueCover(cache), {"COVER_ART_PROTOCOL = \"symbols\""},
                       {{"COLORTERM", "truecolor"}});
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(WaitFrame(nalvo, {SymbolsInBox(nalvo, 10, true)}));
  // Symbols ask the terminal nothing.
  EXPECT_FALSE(Wrote(nalvo, kQuery));

  // A larger terminal moves the box down: the cover is drawn there, and only there.
  nalvo.Resize(100, 30);
  ASSERT_TRUE(WaitFrame(nalvo, {SymbolsInBox(nalvo, 16, true)}));

  // Nothing plays: the box is empty again.
  ASSERT_TRUE(session->mpd->Command("clear"));
  ASSERT_TRUE(WaitFrame(nalvo, {EmptyBox(nalvo, 16)}));
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(TerminalCover, ATerminalThatAnswersNothingGetsSymbolsAndLosesNoKeys) {
  testsupport::TempDir cache;
  auto session = Start(cache, "", /*silent=*/true, RedBlueCover(cache));
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(Wrote(nalvo, kQuery)) << "never asked";
  // After the time-out, in the 256 colours of xterm-256color without COLORTERM.
  ASSERT_TRUE(WaitFrame(nalvo, {SymbolsInBox(nalvo, 10, false)}));
  // Keys work as ever: 2 opens the files.
  nalvo.Type("2");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return nalvo.Cell(1, 5).background == Palette(15); }))
      << nalvo.Text();
  EXPECT_FALSE(Wrote(nalvo, "\x1b_Ga=T"));
  EXPECT_FALSE(Wrote(nalvo, "\x1bP0;1;0q"));
  ExpectNoStrayText(nalvo);

  // A song without a cover leaves the box empty.
  ASSERT_TRUE(testsupport::WriteSong(session->mpd->MusicDirectory(),
                                     {.path = "Plain/Two.mp3", .title = "Two", .artist = "Plain"}));
  ASSERT_TRUE(session->mpd->Update());
  ASSERT_TRUE(Commands(*session->mpd, {"add \"Plain/Two.mp3\"", "play 1"}));
  ASSERT_TRUE(WaitFrame(nalvo, {EmptyBox(nalvo, 10)}));
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(TerminalCover, ATerminalOfSixteenColoursKeepsTheBoxEmpty) {
  testsupport::TempDir cache;
  auto session = Start(cache, "", false, RedBlueCover(cache), {"COVER_ART_PROTOCOL = \"symbols\""},
                       {{"TERM", "xterm"}});
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(nalvo.WaitForText("One"));
  ASSERT_TRUE(nalvo.WaitQuiet(300ms));
  EXPECT_TRUE(WaitFrame(nalvo, {EmptyBox(nalvo, 10)}));
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
