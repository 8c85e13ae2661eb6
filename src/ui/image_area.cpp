/*
 * Holds the cover-art box rectangle and its listener under one mutex.
 */
#include "ui/image_area.h"

#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex mutex;
ImageArea area;
std::function<void()> listener;

}  // namespace

void SetImageArea(const ImageArea& newArea) {
  std::function<void()> tell;
  {
    std::lock_guard lock(mutex);
    // An equal rectangle returns early, so a redraw that did not move the box tells nobody.
    if (area == newArea) return;
    area = newArea;
    tell = listener;
  }
  // Called outside the lock, so the listener may call GetImageArea without deadlocking.
  if (tell) tell();
}

void SetImageAreaListener(std::function<void()> newListener) {
  std::lock_guard lock(mutex);
  listener = std::move(newListener);
}

ImageArea GetImageArea() {
  std::lock_guard lock(mutex);
  return area;
}

}  // namespace ui
