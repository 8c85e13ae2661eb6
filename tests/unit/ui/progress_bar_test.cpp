// The status bar: its texts from the server's replies (through the scripted fake server, which
// can put the player in any state at once), the song-change messages to the renderer, the bar
// itself, and the widget drawn on a memory screen.

#include "ui/progress_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mpd/connection.h"
#include "support/fake_mpd.h"
#include "term/color.h"
#include "term/memory_screen.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "widgets/util.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::FakeMpd;

class RecordingRenderer : public ui::RendererHandle {
 public:
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  std::vector<std::string> sent;
};

class ProgressFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(opened) << opened.error().message;
    conn = std::move(*opened);
    ui::SetConnection(conn.get());
    ui::ConnectRenderer(&renderer);
    ui::CurrentSong.clear();
  }
  void TearDown() override {
    ui::SetConnection(nullptr);
    ui::ConnectRenderer(nullptr);
    ui::SetConnectionLostHandler(nullptr);
  }

  void Script(std::string currentSong, std::string status) {
    fake.OnCommand("currentsong", std::move(currentSong));
    fake.OnCommand("status", std::move(status));
  }

  FakeMpd fake;
  std::unique_ptr<mpd::Connection> conn;
  RecordingRenderer renderer;
};

TEST_F(ProgressFunctionTest, StoppedWithAnEmptyQueue) {
  Script("", "volume: -1\nrepeat: 0\nrandom: 0\nstate: stop\n");
  const ui::Progress p = ui::progressFunction();
  EXPECT_EQ(p.songLine, "[green::bi][-:-:-] - [blue::b]\n");
  EXPECT_EQ(p.statusLine, "[[::i] Stopped [-:-:-]Shuffle: Off Repeat: Off Volume: -1 ]");
  EXPECT_EQ(p.timeText, "   ---:---");
  EXPECT_EQ(p.percentage, 0);
  EXPECT_THAT(renderer.sent, IsEmpty());
}

TEST_F(ProgressFunctionTest, PausedPartWayThroughASong) {
  Script("file: a/b.flac\nTitle: Tune\nArtist: Band\n",
         "volume: 70\nrepeat: 0\nrandom: 1\nstate: pause\nelapsed: 65.000\nduration: 200.000\n");
  const ui::Progress p = ui::progressFunction();
  EXPECT_EQ(p.songLine, "[green::bi]Tune[-:-:-] - [blue::b]Band\n");
  EXPECT_EQ(p.statusLine, "[[::i] Paused [-:-:-]Shuffle: On Repeat: Off Volume: 70 ]");
  EXPECT_EQ(p.timeText, "01:05/03:20(32.50%)");
  EXPECT_DOUBLE_EQ(p.percentage, 32.5);
  EXPECT_THAT(renderer.sent, ElementsAre("a/b.flac"));
}

// The song's length travels with the texts, for the bar to seek within; none while stopped.
TEST_F(ProgressFunctionTest, TheSongsLengthComesAlong) {
  Script("file: a/b.flac\nTitle: Tune\n", "state: play\nelapsed: 1.5\nduration: 200.250\n");
  EXPECT_DOUBLE_EQ(ui::progressFunction().duration, 200.25);
  Script("", "state: stop\n");
  EXPECT_EQ(ui::progressFunction().duration, 0);
}

TEST_F(ProgressFunctionTest, TimeTextEdges) {
  const struct {
    const char* name;
    const char* status;
    const char* wantText;
    double wantPercentage;
  } cases[] = {
      {"playing", "state: play\nelapsed: 65.5\nduration: 200\n", "01:05/03:20(32.75%)", 32.75},
      {"long song", "state: play\nelapsed: 6000\nduration: 6000\n", "100:00/100:00(100.00%)", 100},
      {"no duration", "state: play\nelapsed: 3\n", "   ---:---", 0},
      {"zero duration", "state: play\nelapsed: 3\nduration: 0\n", "   ---:---", 0},
      {"unreadable elapsed", "state: play\nelapsed: soon\nduration: 200\n", "", 0},
      {"past the end", "state: play\nelapsed: 300\nduration: 200\n", "05:00/03:20(150.00%)", 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script("", c.status);
    const ui::Progress p = ui::progressFunction();
    EXPECT_EQ(p.timeText, c.wantText);
    EXPECT_DOUBLE_EQ(p.percentage, c.wantPercentage);
  }
}

// A status the server refuses is not reported: every word reads "Paused" and no time shows.
// A status without a volume comes from a server without a mixer: -1.
TEST_F(ProgressFunctionTest, RefusedStatusAndMissingVolume) {
  fake.OnCommand("currentsong", "");
  fake.OnCommand("status", FakeMpd::Ack(4, "you don't have permission"));
  ui::Progress p = ui::progressFunction();
  EXPECT_EQ(p.statusLine, "[[::i] Paused [-:-:-]Shuffle: Paused Repeat: Paused Volume:  ]");
  EXPECT_EQ(p.timeText, "   ---:---");

  fake.OnCommand("status", "repeat: 1\nrandom: 0\nstate: play\n");
  p = ui::progressFunction();
  EXPECT_EQ(p.statusLine, "[[::i] Playing [-:-:-]Shuffle: Off Repeat: On Volume: -1 ]");
}

// Consume and single show only while on ("oneshot" as once only); the status line itself never
// changes with them.
TEST_F(ProgressFunctionTest, ConsumeAndSingleOnlyWhileOn) {
  const struct {
    std::string modes;
    std::vector<std::string> words;
  } cases[] = {
      {"consume: 0\nsingle: 0\n", {}},
      {"", {}},
      {"consume: 1\nsingle: 0\n", {"Consume: On"}},
      {"consume: 0\nsingle: oneshot\n", {"Single: Once"}},
      {"consume: 1\nsingle: 1\n", {"Consume: On", "Single: On"}},
  };
  fake.OnCommand("currentsong", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modes);
    fake.OnCommand("status", "volume: 5\nrepeat: 0\nrandom: 0\nstate: stop\n" + c.modes);
    const ui::Progress p = ui::progressFunction();
    EXPECT_EQ(p.statusLine, "[[::i] Stopped [-:-:-]Shuffle: Off Repeat: Off Volume: 5 ]");
    EXPECT_EQ(p.modeWords, c.words);
  }
}

// The mode words go in before the closing " ]" while the border has room, in order; one that
// does not fit is left out whole, and the ones after it too.
TEST(WithModeWords, AsManyAsFit) {
  const std::string line = "[[::i] Playing [-:-:-]Volume: 5 ]";  // 21 cells on screen
  const std::vector<std::string> both = {"Consume: On", "Single: On"};
  const struct {
    int width;
    std::string want;
  } cases[] = {
      {80, "[[::i] Playing [-:-:-]Volume: 5 Consume: On Single: On ]"},
      {44, "[[::i] Playing [-:-:-]Volume: 5 Consume: On Single: On ]"},
      {43, "[[::i] Playing [-:-:-]Volume: 5 Consume: On ]"},
      {33, "[[::i] Playing [-:-:-]Volume: 5 Consume: On ]"},
      {32, line},
      {0, line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ui::WithModeWords(line, both, c.width), c.want);
  }
  EXPECT_EQ(ui::WithModeWords(line, {}, 80), line);
}

// The renderer hears of each new song once, told apart by title and artist, and "stop" once
// when nothing plays any more.
TEST_F(ProgressFunctionTest, SongChangesReachTheRendererOnce) {
  const std::vector<std::string> songs = {
      "file: one.mp3\nTitle: One\nArtist: A\n",
      "file: one.mp3\nTitle: One\nArtist: A\n",
      "file: again.mp3\nTitle: One\nArtist: A\n",  // same title and artist: the same song
      "file: two.mp3\nTitle: Two\nArtist: A\n",
      "",
      "",
      "file: one.mp3\nTitle: One\nArtist: A\n",
  };
  std::size_t next = 0;
  fake.OnCommand("currentsong",
                 [&](const std::string&) { return FakeMpd::Response{.body = songs.at(next++)}; });
  fake.OnCommand("status", "state: play\n");
  for (std::size_t i = 0; i < songs.size(); ++i) ui::progressFunction();
  EXPECT_THAT(renderer.sent, ElementsAre("one.mp3", "two.mp3", "stop", "one.mp3"));
  EXPECT_EQ(ui::CurrentSong, "[green::bi]One[-:-:-] - [blue::b]A\n");
}

TEST_F(ProgressFunctionTest, ALostServerIsReportedAndShowsNothing) {
  std::vector<std::string> reasons;
  ui::SetConnectionLostHandler([&](const core::Error& e) { reasons.push_back(e.message); });
  fake.OnCommand("currentsong", FakeMpd::Drop());
  const ui::Progress p = ui::progressFunction();
  EXPECT_EQ(reasons.size(), 1u);
  EXPECT_EQ(p.songLine, "");
  EXPECT_EQ(p.statusLine, "");
  EXPECT_THAT(renderer.sent, IsEmpty());
}

// While the server is down the bar asks it nothing: it keeps the song it showed, and the
// reconnecting line stands in for the player's state with the reason made safe (no control
// character reaches the terminal, no tag in it takes effect). Once the server is back the
// renderer is told the same song again, so that its cover is looked up anew.
TEST_F(ProgressFunctionTest, WhileTheServerIsDownTheBarKeepsWhatItShowed) {
  Script("file: one.mp3\nTitle: One\nArtist: A\n", "state: play\nconsume: 1\n");
  const ui::Progress shown = ui::progressFunction();
  ASSERT_THAT(shown.modeWords, ElementsAre("Consume: On"));
  const std::size_t asked = fake.Received().size();

  ui::LINK().SetDown("server said [red]gone\x1b]0;title\x07");
  const ui::Progress down = ui::progressFunction();
  ui::LINK().SetUp();
  EXPECT_EQ(fake.Received().size(), asked);
  EXPECT_EQ(down.songLine, shown.songLine);
  EXPECT_EQ(down.statusLine,
            "[[red::i] Connection lost, reconnecting...[-:-:-] "
            "(server said [red[]gone^[]0;title^G) ]");
  EXPECT_THAT(down.modeWords, IsEmpty());

  ui::ForgetShownSong();
  EXPECT_EQ(ui::progressFunction().statusLine, shown.statusLine);
  EXPECT_THAT(renderer.sent, ElementsAre("one.mp3", "one.mp3"));
}

// The bar is always exactly `width` characters once its tags are gone, whatever the width,
// text and percentage; the filled part is the share of the width, kept within the bar.
TEST(GetProgressGlyph, LaysTheTextInAndFillsTheShare) {
  const std::string time = "01:05/03:20(32.50%)";  // 19 characters
  EXPECT_EQ(ui::GetProgressGlyph(40, 50, time), "[black:white:b]" + std::string(10, ' ') +
                                                    "01:05/03:2" + "[-:-:-]" + "0(32.50%)" +
                                                    std::string(11, ' '));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double width;
    double percentage;
    std::string text;
    std::string wantLine;  // tags removed
    int wantFill;
  } cases[] = {
      {"narrower than 20: text at the start", 12, 0, "   ---:---", "   ---:---  ", 0},
      {"text longer than the bar is cut", 5, 100, time, "01:05", 5},
      {"beyond 100 % fills the bar only", 30, 150, "x",
       std::string(5, ' ') + "x" + std::string(24, ' '), 30},
      {"below 0 % fills nothing", 30, -20, "", std::string(30, ' '), 0},
      {"not a number fills nothing", 30, nan, "", std::string(30, ' '), 0},
      {"fractions truncate", 10.9, 99, "", std::string(10, ' '), 10},
      {"no room", 0, 50, time, "", 0},
      {"negative room", -4, 50, time, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string glyph = ui::GetProgressGlyph(c.width, c.percentage, c.text);
    EXPECT_EQ(widgets::stripTags(glyph), c.wantLine);
    const auto fillEnd = glyph.find("[-:-:-]");
    ASSERT_NE(fillEnd, std::string::npos);
    EXPECT_EQ(static_cast<int>(fillEnd) - 15, c.wantFill);  // after "[black:white:b]"
  }
}

TEST(ProgressBarDraw, StatusInTheBorderSongAndBarInside) {
  term::MemoryScreen screen(60, 5);
  ui::ProgressBar bar;
  bar.SetRect(0, 0, 60, 5);
  bar.SetProgressFunc([] {
    return ui::Progress{"[green::bi]Tune[-:-:-] - [blue::b]Band\n",
                        "[[::i] Paused [-:-:-]Shuffle: On Repeat: Off Volume: 70 ]",
                        "01:05/03:20(32.50%)", 32.5};
  });
  bar.Draw(screen);

  EXPECT_EQ(screen.RowText(0), "┌─────────────[ Paused Shuffle: On Repeat: Off Volume: 70 ]┐");
  EXPECT_EQ(screen.RowText(1), "│ Tune - Band" + std::string(46, ' ') + "│");
  EXPECT_EQ(screen.GetContent(2, 1).style.Foreground(), term::GetColor("green"));
  EXPECT_TRUE(term::Has(screen.GetContent(2, 1).style.Attributes(), term::AttrMask::kItalic));
  // The bar: inner width 58, so 56 cells from column 2; the time text starts 10 columns
  // left of the bar's middle; the first 32.5 % (18 cells) are black on white.
  EXPECT_EQ(screen.RowText(3),
            "│ " + std::string(18, ' ') + "01:05/03:20(32.50%)" + std::string(19, ' ') + " │");
  const term::Style filled = screen.GetContent(2, 3).style;
  EXPECT_EQ(filled.Foreground(), term::GetColor("black"));
  EXPECT_EQ(filled.Background(), term::GetColor("white"));
  EXPECT_TRUE(term::Has(filled.Attributes(), term::AttrMask::kBold));
  EXPECT_EQ(screen.GetContent(19, 3).style.Background(), term::GetColor("white"));
  EXPECT_NE(screen.GetContent(20, 3).style.Background(), term::GetColor("white"));
  EXPECT_EQ(bar.BarText, "01:05/03:20(32.50%)");
}

// The mode words join the title in the border, and stay out of a border too narrow for them.
TEST(ProgressBarDraw, ModeWordsInTheBorderWhenTheyFit) {
  const auto draw = [](int width) {
    term::MemoryScreen screen(width, 5);
    ui::ProgressBar bar;
    bar.SetRect(0, 0, width, 5);
    bar.SetProgressFunc([] {
      return ui::Progress{"s\n", "[[::i] Paused [-:-:-]Volume: 70 ]", "", 0, 0, {"Single: On"}};
    });
    bar.Draw(screen);
    return screen.RowText(0);
  };
  EXPECT_EQ(draw(40), "┌──────[ Paused Volume: 70 Single: On ]┐");
  EXPECT_EQ(draw(30), "┌───────[ Paused Volume: 70 ]┐");
}

// A bar too small for its border, its song line or its time text draws nothing outside its
// box: every cell around it keeps what was there.
TEST(ProgressBarDraw, TinyBarsDrawOnlyInsideTheirBox) {
  constexpr int kLeft = 2;
  constexpr int kTop = 2;
  const term::CellContent before{U'#', {}, term::Style().WithForeground(term::GetColor("red"))};
  const struct {
    int width;
    int height;
  } cases[] = {{0, 5},  {1, 5},  {2, 5},  {3, 5},  {10, 5},
               {19, 5}, {19, 0}, {19, 1}, {19, 2}, {19, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    term::MemoryScreen screen(kLeft + 19 + 2, kTop + 5 + 2);
    screen.Fill(before.main, before.style);
    ui::ProgressBar bar;
    bar.SetRect(kLeft, kTop, c.width, c.height);
    bar.SetProgressFunc([] { return ui::Progress{"s\n", "status", "01:05/03:20(32.50%)", 250}; });
    bar.Draw(screen);
    const term::ScreenSize size = screen.Size();
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const bool inside = x >= kLeft && x < kLeft + c.width && y >= kTop && y < kTop + c.height;
        if (!inside) {
          EXPECT_EQ(screen.GetContent(x, y), before) << "at " << x << "," << y;
        }
      }
    }
  }
}

// A left press on a cell of the bar seeks to the share of the song the cell stands for: the
// first cell is the start. The rest of the bar's box, other buttons and a song of unknown
// length seek nowhere.
TEST(ProgressBarMouse, APressOnTheBarSeeksToItsCell) {
  term::MemoryScreen screen(60, 5);
  ui::ProgressBar bar;
  bar.SetRect(0, 0, 60, 5);
  double duration = 200;
  bar.SetProgressFunc([&duration] {
    ui::Progress progress{"s\n", "status", "", 0};
    progress.duration = duration;
    return progress;
  });
  std::vector<double> seeks;
  bar.SetSeekFunc([&seeks](double seconds) { seeks.push_back(seconds); });
  bar.Draw(screen);
  const auto press = [&bar](widgets::MouseAction action, int x, int y) {
    return bar.MouseHandler()(action, {.x = x, .y = y, .buttons = 1, .mods = {}}, {}).consumed;
  };
  // Inner width 58: the bar's 56 cells start at column 2 on row 3.
  EXPECT_TRUE(press(widgets::MouseAction::kLeftDown, 2, 3));
  EXPECT_TRUE(press(widgets::MouseAction::kLeftDown, 30, 3));
  EXPECT_TRUE(press(widgets::MouseAction::kLeftDown, 57, 3));
  EXPECT_FALSE(press(widgets::MouseAction::kLeftDown, 1, 3));
  EXPECT_FALSE(press(widgets::MouseAction::kLeftDown, 58, 3));
  EXPECT_FALSE(press(widgets::MouseAction::kLeftDown, 30, 1));
  EXPECT_FALSE(press(widgets::MouseAction::kRightDown, 30, 3));
  EXPECT_THAT(seeks, ElementsAre(0.0, 100.0, 200.0 * 55 / 56));

  duration = 0;
  bar.Draw(screen);
  press(widgets::MouseAction::kLeftDown, 30, 3);
  EXPECT_EQ(seeks.size(), 3u);
}

}  // namespace
