#pragma once

// Where the last draw put the cover-art box: the box's outer rectangle, border included, in
// character cells from the terminal's top-left cell. All 0 until the first draw.
//
// Written by the event loop at every draw of the box, read by the renderer's task: the four
// numbers travel together under one lock, so a reader never sees a rectangle half updated by
// a resize.

#include <functional>

namespace ui {

struct ImageArea {
  int ImgX = 0;
  int ImgY = 0;
  int ImgW = 0;
  int ImgH = 0;

  friend bool operator==(const ImageArea&, const ImageArea&) = default;
};

// Stores the rectangle; when it differs from the last one, tells the listener (outside the
// lock, on the caller's thread).
void SetImageArea(const ImageArea& area);
ImageArea GetImageArea();

// Told whenever the rectangle changes (the cover-art renderer places its picture anew). Set
// by start-up before the event loop runs and cleared on the way out; it must not wait.
void SetImageAreaListener(std::function<void()> listener);

}  // namespace ui
