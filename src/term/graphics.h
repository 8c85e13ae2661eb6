#pragma once

// Pictures drawn by the terminal itself: finding out whether it can (its answers to a
// question asked at start-up), and the way a picture's escape sequence travels from the
// cover-art renderer to the terminal. The screen owns the terminal's output, so the renderer
// never writes: it hands its bytes to the GraphicsPort, and the screen writes them after the
// next frame's cells, never among them (in the same synchronized update), and again after
// each frame that repainted everything (which may have painted over them). A picture made
// of characters instead travels as cells, which the image box paints into the frame like any
// other cell (so that they are diffed, clipped and painted over as usual).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/color.h"
#include "term/event.h"

namespace term {

// What the terminal draws pictures with, as its answers told.
struct GraphicsSupport {
  bool decided = false;  // the answers came, or the time for them ran out
  bool kitty = false;    // the APC graphics protocol
  bool sixel = false;
  bool tmux = false;  // inside tmux, which passed the question through: so must pictures be
  int cellWidth = 0;  // a cell's pixels as the terminal told them (plausible); 0 otherwise
  int cellHeight = 0;

  friend bool operator==(const GraphicsSupport&, const GraphicsSupport&) = default;
};

// The cell sizes, in pixels, that a terminal can have: an answer outside them is a broken or
// hostile terminal, and a picture sized from it could take all memory.
inline constexpr int kMinCellWidth = 4;
inline constexpr int kMaxCellWidth = 64;
inline constexpr int kMinCellHeight = 8;
inline constexpr int kMaxCellHeight = 128;
// Whether a cell of `width` × `height` pixels is within those bounds.
bool PlausibleCellSize(float width, float height);

// A picture drawn with characters: `width` × `height` cells, row by row, each a character
// with its colours (the default colour where the picture has none).
struct CellPicture {
  struct Cell {
    char32_t character = U' ';
    Color foreground;
    Color background;
  };
  int width = 0;
  int height = 0;
  std::vector<Cell> cells;
};

// The question and the reading of its answers. A graphics query, the cell size request and
// the primary device attributes go out together; terminals answer in order, so the device
// attributes end the answers. A terminal that does not answer is taken to have nothing once
// kTimeout has passed. Time is passed in. One thread (the screen's polling thread).
class GraphicsProbe {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTimeout{300};
  // The graphics query's image id: its answer names it.
  static constexpr int kQueryId = 31;

  // The bytes that ask, sent at `now`. Inside tmux (`tmux`) they go through its passthrough,
  // so that the terminal outside answers.
  std::string Start(bool tmux, Clock::time_point now);
  // Takes one answer; true when it settled the question.
  bool Answer(const ReplyEvent& reply);
  // Settles the question with what came once the time-out passed; true when it did now.
  bool Expire(Clock::time_point now);
  // When Expire has work to do; nothing while no question waits.
  std::optional<Clock::time_point> Deadline() const;
  const GraphicsSupport& Support() const { return support_; }

 private:
  GraphicsSupport support_;
  std::optional<Clock::time_point> deadline_;
};

// The meeting place of the renderer and the screen, one per process (the terminal is one).
// Any thread may call it; the listener and the wake-up are called outside its lock.
class GraphicsPort {
 public:
  // --- The renderer's side.
  // What the terminal said, or undecided.
  GraphicsSupport Support() const;
  // Told once the terminal's answers are in (on the polling thread; must not wait).
  void SetListener(std::function<void()> listener);
  // Asks for a frame, so that what was handed over is written soon (may wait for it).
  void SetWake(std::function<void()> wake);
  // Whether the screen should ask the terminal at all; set before the screen starts.
  void SetProbeWanted(bool wanted);
  bool ProbeWanted() const;
  // `picture` is written after the next frame, and again after each full repaint, until
  // Erase or another Show.
  void Show(std::string picture);
  // The picture goes: `command` (may be empty) is written once after the next frame, and
  // with `repaint` that frame repaints every cell, painting over what the picture covered.
  void Erase(std::string command, bool repaint);
  // `picture` goes into the image box's cells from the next frame on, until Erase or
  // another picture (of either kind).
  void ShowCells(std::shared_ptr<const CellPicture> picture);

  // --- The screen's side.
  void Decide(const GraphicsSupport& support);
  // Whether the next frame must repaint every cell; asking clears it (drawing thread).
  bool TakeRepaint();
  // What to write after a frame; `repainted` when that frame repainted every cell.
  std::string After(bool repainted);
  // The picture of cells the image box paints; null when there is none (drawing thread).
  std::shared_ptr<const CellPicture> Cells() const;

 private:
  mutable std::mutex mutex_;
  GraphicsSupport support_;
  std::function<void()> listener_;
  std::function<void()> wake_;
  bool probeWanted_ = false;
  std::string picture_;
  bool pictureWritten_ = true;
  std::shared_ptr<const CellPicture> cells_;
  std::string once_;
  bool repaint_ = false;
};

GraphicsPort& Graphics();

// `sequence` inside tmux's passthrough: "ESC P tmux;" with every ESC doubled, then "ESC \".
std::string TmuxWrap(std::string_view sequence);
// `sequences` made to reach the terminal outside tmux: each APC and DCS wrapped on its own,
// anything else (cursor moves, which tmux keeps for the pane) left to tmux.
std::string TmuxPassthrough(std::string_view sequences);

}  // namespace term
