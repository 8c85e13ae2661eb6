#pragma once

// The status bar across the bottom of the screen: the current song's title and artist, the
// player's state and modes in the top border, and a bar of the elapsed time with the time as
// text. It has no timer of its own: it asks MPD afresh at every draw, and the screen is
// redrawn at least once a second. The same step notices a change of the current song and
// tells the cover-art renderer.
//
// Event-loop thread only, like every widget.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "term/screen.h"
#include "widgets/box.h"

namespace ui {

// What the bar shows, as its progress function supplies it.
struct Progress {
  std::string songLine;    // tagged; shown in the first inner row
  std::string statusLine;  // tagged; the box's title
  std::string timeText;    // plain ASCII; laid into the bar
  double percentage = 0;   // of the song played; may lie outside 0..100
  double duration = 0;     // the song's length in seconds; 0 when none plays or it is unknown
  // Modes shown only while they are on ("Consume: On"), plain ASCII: each goes into the status
  // line after its own words when the border has room, so with none on the line is unchanged.
  std::vector<std::string> modeWords{};
};

using ProgressFunc = std::function<Progress()>;
// Asked to move the playback to this many seconds into the current song.
using SeekFunc = std::function<void(double seconds)>;

class ProgressBar : public widgets::Box {
 public:
  ProgressBar() = default;

  ProgressBar& SetProgressFunc(ProgressFunc f);
  ProgressBar& SetSeekFunc(SeekFunc f);

  // Asks the progress function, then draws the box with the status line as its right-aligned
  // title, the song line and the bar.
  void Draw(term::Screen& screen) override;
  // A left press on the bar seeks to the point of the song that its cell stands for: the
  // first cell is the start, cell i of n is i/n of the length, so that the played part then
  // ends right before the cell pressed. Nothing when the last draw knew of no song length.
  widgets::MouseHandlerFunc MouseHandler() override;

  // What the last draw showed.
  std::string BarTitle;
  std::string BarText;
  std::string BarTopTitle;

 private:
  ProgressFunc progressFunc_;
  SeekFunc seek_;
  // Where the last draw put the bar, and the length of the song it showed.
  widgets::Rect bar_;
  double duration_ = 0;
};

std::shared_ptr<ProgressBar> NewProgressBar();

// The song line of the song last sent to the renderer; empty at start and after "stop".
// Event loop only.
extern std::string CurrentSong;

// Reads the current song and the status from MPD (ui::CONN) and makes the bar's texts; tells
// the renderer when the current song changed. A failing "currentsong" means the server is
// gone: it is reported through ReportConnectionLost and the texts come back empty, unless the
// report took the server down (see ServerLink). While it is down the server is not asked:
// the texts are those of the last draw, with the reconnecting line as the status line. A
// failing "status" is shown as "Paused" everywhere and no time.
Progress progressFunction();

// The next progressFunction tells the renderer the current song (or "stop") even when it is
// the one it was told last: after the server came back, its cover is looked up anew.
void ForgetShownSong();

// The bar, `width` characters long: `btext` laid in with its first character 10 columns left
// of the middle (kept inside the bar when the bar is too narrow), the first `percentage` of
// the width black on white and bold. The insertion point and the filled length are kept
// within the line, so any width, text length or percentage draws.
std::string GetProgressGlyph(double width, double percentage, std::string_view btext);

// The status line with as many of `modeWords`, in order, as fit `width` cells, each inserted
// before its closing " ]". A word that does not fit is left out, never cut.
std::string WithModeWords(std::string statusLine, const std::vector<std::string>& modeWords,
                          int width);

}  // namespace ui
