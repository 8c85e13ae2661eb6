#include "render/cover_backend.h"

#include "render/lookup.h"
#include "render/x11_overlay.h"
#include "ui/image_area.h"
#include "utils/geometry.h"

namespace render {
namespace {

class ScreenCover final : public CoverBackend {
 public:
  ScreenCover() : settings_(CoverSettingsFromConfig()) {}

  core::Result<Image> Load(const std::string& path) override {
    const std::string file = GetImagePath(path);
    if (file.empty()) return core::Fail("no picture for " + path);
    return LoadImage(file);
  }

  Placement Place() override {
    return PlaceCover(ui::GetImageArea(), utils::GetFontWidth(), settings_);
  }

  bool Show(const Image& image, int x, int y) override { return overlay_.Show(image, x, y); }
  void Hide() override { overlay_.Hide(); }

 private:
  CoverSettings settings_;
  X11Overlay overlay_;
};

}  // namespace

std::unique_ptr<CoverBackend> NewCoverBackend() {
  return std::make_unique<ScreenCover>();
}

}  // namespace render
