#include "ui/image_area.h"

#include <mutex>

namespace ui {
namespace {

std::mutex mutex;
ImageArea area;

}  // namespace

void SetImageArea(const ImageArea& newArea) {
  std::lock_guard lock(mutex);
  area = newArea;
}

ImageArea GetImageArea() {
  std::lock_guard lock(mutex);
  return area;
}

}  // namespace ui
