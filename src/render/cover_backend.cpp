#include "render/cover_backend.h"

#include <utility>

#include "config/config.h"
#include "render/lookup.h"
#include "render/terminal_graphics.h"
#include "render/x11_overlay.h"
#include "term/graphics.h"
#include "term/terminal_guard.h"
#include "ui/image_area.h"
#include "utils/geometry.h"

namespace render {
namespace {

// A cell's pixels when neither the kernel nor the terminal tells them.
constexpr int kGuessedCellWidth = 8;
constexpr int kGuessedCellHeight = 16;

class ScreenCover final : public CoverBackend {
 public:
  ScreenCover() : settings_(CoverSettingsFromConfig()), protocol_(CoverProtocolFromConfig()) {}

  core::Result<std::string> Find(const std::string& path, std::stop_token stop) override {
    std::string file = GetImagePath(path, std::move(stop));
    if (file.empty()) return core::Fail("no picture for " + path);
    return file;
  }

  core::Result<Image> Decode(const std::string& file, const Placement& placement,
                             const std::stop_token& stop) override {
    return GetImg(file, placement, stop);
  }

  Placement Place() override {
    drawWith_ = Choose();
    switch (drawWith_) {
      case CoverProtocol::kX11: {
        const utils::winsize window = utils::GetWidth();
        return WithinWindow(PlaceCover(ui::GetImageArea(), utils::GetFontWidth(), settings_),
                            window.Xpixel, window.Ypixel);
      }
      case CoverProtocol::kKitty:
      case CoverProtocol::kSixel:
        return PlaceInCells(ui::GetImageArea(), CellSize());
      default:
        return {};
    }
  }

  bool Show(const Image& image, int x, int y) override {
    // Scale refused the size.
    if (image.width <= 0 || image.height <= 0) return false;
    shownWith_ = drawWith_;
    switch (drawWith_) {
      case CoverProtocol::kX11:
        return overlay_.Show(image, x, y);
      case CoverProtocol::kKitty:
        // Before the picture can reach the terminal, so that no way out leaves it there.
        term::guard::SetGraphicsErase(ForTerminal(KittyEraseAll()));
        term::Graphics().Show(ForTerminal(KittyPicture(image, x, y)));
        return true;
      case CoverProtocol::kSixel:
        term::Graphics().Show(ForTerminal(SixelPicture(image, x, y)));
        return true;
      default:
        return false;
    }
  }

  void Hide() override {
    switch (shownWith_) {
      case CoverProtocol::kX11:
        overlay_.Hide();
        break;
      case CoverProtocol::kKitty:
        term::Graphics().Erase(ForTerminal(KittyErase()), /*repaint=*/false);
        break;
      case CoverProtocol::kSixel:
        // Sixel pixels are cells' pixels: the next frame paints them over.
        term::Graphics().Erase("", /*repaint=*/true);
        break;
      default:
        break;
    }
    shownWith_ = CoverProtocol::kNone;
  }

 private:
  // What draws the next picture; nothing while the terminal's answers are awaited.
  CoverProtocol Choose() {
    if (protocol_ != CoverProtocol::kAuto) return protocol_;
    if (overlay_.Available()) return CoverProtocol::kX11;
    const term::GraphicsSupport support = term::Graphics().Support();
    if (support.kitty) return CoverProtocol::kKitty;
    if (support.sixel) return CoverProtocol::kSixel;
    return CoverProtocol::kNone;
  }

  // The kernel's cell size, else the terminal's answer, else a common one; a size no
  // terminal has counts as none.
  static std::pair<float, float> CellSize() {
    auto [width, height] = utils::GetFontWidth();
    if (term::PlausibleCellSize(width, height)) return {width, height};
    const term::GraphicsSupport support = term::Graphics().Support();
    if (support.cellWidth > 0 && support.cellHeight > 0)
      return {static_cast<float>(support.cellWidth), static_cast<float>(support.cellHeight)};
    return {static_cast<float>(kGuessedCellWidth), static_cast<float>(kGuessedCellHeight)};
  }

  static std::string ForTerminal(std::string bytes) {
    return term::Graphics().Support().tmux ? term::TmuxPassthrough(bytes) : bytes;
  }

  CoverSettings settings_;
  CoverProtocol protocol_;
  CoverProtocol drawWith_ = CoverProtocol::kNone;
  CoverProtocol shownWith_ = CoverProtocol::kNone;
  X11Overlay overlay_;
};

}  // namespace

CoverProtocol CoverProtocolFromConfig() {
  const std::string name = config::GetString("COVER_ART_PROTOCOL");
  if (name == "x11") return CoverProtocol::kX11;
  if (name == "kitty") return CoverProtocol::kKitty;
  if (name == "sixel") return CoverProtocol::kSixel;
  if (name == "none") return CoverProtocol::kNone;
  return CoverProtocol::kAuto;
}

bool WantsTerminalGraphics(CoverProtocol protocol) {
  return protocol != CoverProtocol::kX11 && protocol != CoverProtocol::kNone;
}

std::unique_ptr<CoverBackend> NewCoverBackend() {
  return std::make_unique<ScreenCover>();
}

}  // namespace render
