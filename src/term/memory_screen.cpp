/*
 * Implements the test screen: drawing calls go straight to a CellBuffer touched only by the
 * drawing thread, while size, cursor, show count, mouse flag and the event queue sit behind one
 * mutex. Resize stores the new size under the lock and queues a ResizeEvent; SyncSize copies that
 * size into the cells on the drawing thread later. PollEvent sleeps on a condition variable that
 * PostEvent and Fini signal.
 */
#include "term/memory_screen.h"

#include "core/utf8.h"

namespace term {
MemoryScreen::MemoryScreen(int width, int height)
    : width_(width), height_(height), cells_(width, height) {}

core::Result<void> MemoryScreen::Init() {
  std::lock_guard lock(mutex_);
  if (initError_) return core::Fail(*initError_);
  // Clearing finalised_ lets a screen used before be driven again after a Fini.
  finalised_ = false;
  return {};
}

void MemoryScreen::Fini() {
  {
    std::lock_guard lock(mutex_);
    finalised_ = true;
    mouseEnabled_ = false;
    events_.clear();
  }
  // Notified after the lock is released; every waiting PollEvent wakes, sees finalised_ and
  // returns nothing.
  eventReady_.notify_all();
}

void MemoryScreen::SyncSize() {
  int width, height;
  {
    std::lock_guard lock(mutex_);
    width = width_;
    height = height_;
  }
  // The size is copied under the lock, but the resize runs outside it because cells_ belongs to
  // the drawing thread alone.
  cells_.Resize(width, height);
}

ScreenSize MemoryScreen::Size() {
  SyncSize();
  return {cells_.Width(), cells_.Height()};
}

void MemoryScreen::SetContent(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                              Style style) {
  cells_.Set(x, y, mainc, combining, style);
}

CellContent MemoryScreen::GetContent(int x, int y) {
  return cells_.Get(x, y);
}

void MemoryScreen::Clear() {
  Fill(U' ', Style());
}

void MemoryScreen::Fill(char32_t c, Style style) {
  SyncSize();
  cells_.Fill(c, style);
}

void MemoryScreen::ShowCursor(int x, int y) {
  std::lock_guard lock(mutex_);
  cursor_ = std::pair(x, y);
}

void MemoryScreen::HideCursor() {
  std::lock_guard lock(mutex_);
  cursor_.reset();
}

void MemoryScreen::Show() {
  SyncSize();
  std::lock_guard lock(mutex_);
  ++showCount_;
}

void MemoryScreen::Sync() {
  Show();
}

void MemoryScreen::EnableMouse() {
  std::lock_guard lock(mutex_);
  if (!finalised_) mouseEnabled_ = true;
}

std::optional<Event> MemoryScreen::PollEvent() {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups and events posted before the wait began.
  eventReady_.wait(lock, [&] { return finalised_ || !events_.empty(); });
  if (finalised_) return std::nullopt;
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void MemoryScreen::PostEvent(Event event) {
  {
    std::lock_guard lock(mutex_);
    if (finalised_) return;
    events_.push_back(std::move(event));
  }
  eventReady_.notify_one();
}

void MemoryScreen::PostKey(Key key, char32_t ch, ModMask mods) {
  PostEvent(KeyEvent{key, ch, mods});
}

void MemoryScreen::Resize(int width, int height) {
  {
    std::lock_guard lock(mutex_);
    width_ = width;
    height_ = height;
  }
  // Once finalised, the size still changes but no event is queued.
  PostEvent(ResizeEvent{width, height});
}

void MemoryScreen::FailInit(std::string message) {
  std::lock_guard lock(mutex_);
  initError_ = std::move(message);
}

std::optional<std::pair<int, int>> MemoryScreen::Cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

int MemoryScreen::ShowCount() const {
  std::lock_guard lock(mutex_);
  return showCount_;
}

bool MemoryScreen::Finalised() const {
  std::lock_guard lock(mutex_);
  return finalised_;
}

bool MemoryScreen::MouseEnabled() const {
  std::lock_guard lock(mutex_);
  return mouseEnabled_;
}

std::string MemoryScreen::RowText(int y) {
  SyncSize();
  std::string text;
  for (int x = 0; x < cells_.Width(); ++x) {
    // A y outside the grid stops at the first cell, giving empty text.
    if (!cells_.Contains(x, y)) break;
    const Cell& cell = cells_.At(x, y);
    core::AppendUtf8(text, cell.main);
    for (char32_t c : cell.combining) core::AppendUtf8(text, c);
    // A wide cell skips the one it covers: cells "a", wide, covered, "b" give three characters.
    if (cell.width == 2) ++x;
  }
  return text;
}

}  // namespace term
