// The cover drawn by the terminal itself, without X11: nalvo asks the terminal at start-up,
// and a terminal that answers the graphics query (or lists sixel in its attributes) gets the
// picture's bytes over the image box after a frame, again after a resize, and the delete
// command when the song stops. libvterm shows neither protocol, so the raw output is read;
// its screen shows that nothing of them turned into characters. A terminal that answers
// nothing gets no picture and loses no keys.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/e2e_support.h"
#include "support/library_builder.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// A song with a picture, playing on repeat so that it stays current.
core::Result<void> PlayPictureSong(testsupport::RealMpd& mpd) {
  if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), {.path = "Pictures/One.mp3",
                                                                   .title = "One",
                                                                   .artist = "Pictures",
                                                                   .album = "One",
                                                                   .cover = "cover.jpg"});
      !written)
    return written;
  if (auto updated = mpd.Update(); !updated) return updated;
  return Commands(mpd, {"add \"Pictures/One.mp3\"", "repeat 1", "single 1", "play 0"});
}

// nalvo without an X server in a terminal of 9 × 15-pixel cells that answers `answer` to
// the graphics query (nothing at all when `silent`).
std::unique_ptr<Session> Start(const testsupport::TempDir& cache, std::string answer,
                               bool silent = false) {
  auto session = StartSession({
      .prepare = PlayPictureSong,
      .config = {"CACHE_DIR = \"" + cache.Path().string() + "\""},
      .env = {{"DISPLAY", std::nullopt}, {"WINDOWID", std::nullopt}, {"TMUX", std::nullopt}},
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

TEST(TerminalCover, AKittyTerminalGetsTheCoverOverTheImageBox) {
  testsupport::TempDir cache;
  auto session = Start(cache, "\x1b_Gi=31;OK\x1b\\");
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;

  // The image box is 17 × 9 cells at row 10 of 24: its inside, 15 × 7 cells from cell
  // (1, 11), is 135 × 105 pixels; the cursor is kept around the picture.
  const std::string picture =
      "\x1b"
      "7\x1b[12;2H\x1b_Ga=T,f=24,s=135,v=105,i=7,q=2,C=1,m=1;";
  // It goes with its frame, inside the same synchronized update: once that update has
  // ended, all of the picture has come.
  constexpr std::string_view kUpdateEnd = "\x1b[?2026l";
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    const std::size_t at = nalvo.Output().find(picture);
    return at != std::string::npos && Wrote(nalvo, kUpdateEnd, at);
  })) << "no picture";
  const std::string& out = nalvo.Output();
  const std::size_t at = out.find(picture);
  const std::size_t last = out.find("\x1b_Gm=0;", at);
  ASSERT_LT(last, out.find(kUpdateEnd, at));
  const std::size_t restored = out.find(
      "\x1b\\\x1b"
      "8",
      last);
  EXPECT_LT(restored, out.find(kUpdateEnd, at));
  // The last bracket before the picture opened its update.
  const std::size_t bracket = out.rfind("\x1b[?2026", at);
  ASSERT_NE(bracket, std::string::npos);
  EXPECT_EQ(out[bracket + 7], 'h');

  // A larger terminal moves the box down: the picture is sent again at its new place.
  nalvo.Resize(100, 30);
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return Wrote(nalvo, "\x1b[18;2H\x1b_Ga=T,f=24,s=135,v=105,i=7,q=2,C=1,m=1;");
  })) << "the picture did not follow the box";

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
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return Wrote(nalvo,
                 "\x1b"
                 "7\x1b[12;2H\x1bP0;1;0q\"1;1;135;105#");
  })) << "no picture";
  EXPECT_FALSE(Wrote(nalvo, "\x1b_Ga=T"));
  ExpectNoStrayText(nalvo);
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(TerminalCover, ATerminalThatAnswersNothingGetsNoPictureAndLosesNoKeys) {
  testsupport::TempDir cache;
  auto session = Start(cache, "", /*silent=*/true);
  ASSERT_TRUE(session);
  testsupport::PtyTerminal& nalvo = *session->nalvo;
  ASSERT_TRUE(Wrote(nalvo, kQuery)) << "never asked";
  // Well past the time-out, with the song playing and the screen drawn.
  ASSERT_TRUE(nalvo.WaitForText("One"));
  ASSERT_TRUE(nalvo.WaitQuiet(500ms));
  // Keys work as ever: 2 opens the files.
  nalvo.Type("2");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return nalvo.Cell(1, 5).background == Palette(15); }))
      << nalvo.Text();
  EXPECT_FALSE(Wrote(nalvo, "\x1b_Ga=T"));
  EXPECT_FALSE(Wrote(nalvo, "\x1bP0;1;0q"));
  ExpectNoStrayText(nalvo);
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
