#pragma once

// A screen without a terminal: the cells live in memory, events are posted by the caller.
// For the toolkit's tests. Owns its cells and its event queue. Drawing calls come from one
// thread at a time; PostEvent, Resize and Fini may be called from any thread, and
// PollEvent blocks on its own thread until an event is posted or the screen is finalised.
// A Resize reaches the cells at the drawing thread's next Size, Clear, Fill, Show or Sync,
// as a terminal's size change does.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "term/cell_buffer.h"
#include "term/screen.h"

namespace term {

class MemoryScreen final : public Screen {
 public:
  explicit MemoryScreen(int width = 80, int height = 25);

  // Succeeds unless FailInit was called.
  core::Result<void> Init() override;
  void Fini() override;

  ScreenSize Size() override;
  void SetContent(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                  Style style) override;
  CellContent GetContent(int x, int y) override;
  void Clear() override;
  void Fill(char32_t c, Style style) override;
  void ShowCursor(int x, int y) override;
  void HideCursor() override;
  void Show() override;
  void Sync() override;
  void EnableMouse() override;
  std::optional<Event> PollEvent() override;

  // Queues an event for PollEvent; ignored once the screen is finalised.
  void PostEvent(Event event);
  // Shorthand for posting a key.
  void PostKey(Key key, char32_t ch = 0, ModMask mods = ModMask::kNone);
  // Changes the size (cells that stay inside are kept) and posts the resize event.
  void Resize(int width, int height);
  // Makes the next Init fail with `message`.
  void FailInit(std::string message);

  // The cursor position last requested with ShowCursor, nothing while hidden.
  std::optional<std::pair<int, int>> Cursor() const;
  // How many times Show or Sync ran.
  int ShowCount() const;
  bool Finalised() const;
  // Whether EnableMouse was called (and the screen not finalised since).
  bool MouseEnabled() const;

  // Row `y` as UTF-8 text, one character per cell (the cell after a wide character is
  // skipped), combining characters included.
  std::string RowText(int y);

 private:
  mutable std::mutex mutex_;  // guards everything below except cells_
  std::condition_variable eventReady_;
  std::deque<Event> events_;
  bool finalised_ = false;
  bool mouseEnabled_ = false;
  std::optional<std::string> initError_;
  std::optional<std::pair<int, int>> cursor_;
  int showCount_ = 0;
  int width_;
  int height_;

  CellBuffer cells_;  // drawing thread only; resized lazily from width_/height_
  void SyncSize();
};

}  // namespace term
