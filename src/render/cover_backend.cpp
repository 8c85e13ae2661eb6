#include "render/cover_backend.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "config/config.h"
#include "render/chafa_picture.h"
#include "render/lookup.h"
#include "render/terminal_graphics.h"
#include "render/x11_overlay.h"
#include "term/graphics.h"
#include "term/terminal_guard.h"
#include "term/terminfo.h"
#include "ui/image_area.h"
#include "utils/geometry.h"

namespace render {
namespace {

// A cell's pixels when neither the kernel nor the terminal tells them.
constexpr int kGuessedCellWidth = 8;
constexpr int kGuessedCellHeight = 16;
// The pixels of a cell as chafa works out its symbols: scaled to these, the picture is
// resampled once.
constexpr int kSymbolCellPixels = 8;

// The colours the terminal shows symbols in, as the screen will see it.
SymbolColours TerminalSymbolColours() {
  const char* name = std::getenv("TERM");
  const char* colorTerm = std::getenv("COLORTERM");
  const auto caps = term::LoadTermCaps(name ? name : "", colorTerm ? colorTerm : "");
  return caps ? SymbolColoursFor(caps->truecolor, caps->colors) : SymbolColours::kNone;
}

class ScreenCover final : public CoverBackend {
 public:
  ScreenCover()
      : settings_(CoverSettingsFromConfig()),
        protocol_(CoverProtocolFromConfig()),
        symbolColours_(TerminalSymbolColours()) {}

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
      case CoverProtocol::kIterm:
        return PlaceBox(CellSize());
      case CoverProtocol::kSymbols:
        if (symbolColours_ == SymbolColours::kNone) return {};
        return PlaceBox({kSymbolCellPixels, kSymbolCellPixels});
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
        return ShowSequence(ChafaSequence(image, PictureSequence::kKitty, box_), x, y);
      case CoverProtocol::kSixel:
        return ShowSequence(ChafaSequence(image, PictureSequence::kSixel, box_), x, y);
      case CoverProtocol::kIterm:
        return ShowSequence(ChafaSequence(image, PictureSequence::kIterm, box_), x, y);
      case CoverProtocol::kSymbols:
        term::Graphics().ShowCells(std::make_shared<const term::CellPicture>(
            ChafaSymbols(image, box_.columns, box_.rows, symbolColours_)));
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
      case CoverProtocol::kIterm:
        // These pictures' pixels are cells' pixels: the next frame paints them over.
        term::Graphics().Erase("", /*repaint=*/true);
        break;
      case CoverProtocol::kSymbols:
        // The next frame draws the box without them, as any change of cells.
        term::Graphics().Erase("", /*repaint=*/false);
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
    if (!support.decided) return CoverProtocol::kNone;
    if (support.kitty) return CoverProtocol::kKitty;
    if (support.sixel) return CoverProtocol::kSixel;
    return CoverProtocol::kSymbols;
  }

  // The cells inside the image box's border, of `cell` pixels each, kept for Show; the
  // placement covers them all.
  Placement PlaceBox(std::pair<int, int> cell) {
    const ui::ImageArea area = ui::GetImageArea();
    box_ = {.columns = area.ImgW - 2,
            .rows = area.ImgH - 2,
            .cellWidth = cell.first,
            .cellHeight = cell.second};
    return PlaceInCells(area, {static_cast<float>(cell.first), static_cast<float>(cell.second)});
  }

  bool ShowSequence(const std::string& picture, int column, int row) {
    if (picture.empty()) return false;
    term::Graphics().Show(ForTerminal(PictureAt(picture, column, row)));
    return true;
  }

  // The kernel's cell size, else the terminal's answer, else a common one; whole pixels; a
  // size no terminal has counts as none.
  static std::pair<int, int> CellSize() {
    auto [width, height] = utils::GetFontWidth();
    if (term::PlausibleCellSize(width, height))
      return {static_cast<int>(width), static_cast<int>(height)};
    const term::GraphicsSupport support = term::Graphics().Support();
    if (support.cellWidth > 0 && support.cellHeight > 0)
      return {support.cellWidth, support.cellHeight};
    return {kGuessedCellWidth, kGuessedCellHeight};
  }

  static std::string ForTerminal(std::string bytes) {
    return term::Graphics().Support().tmux ? term::TmuxPassthrough(bytes) : bytes;
  }

  CoverSettings settings_;
  CoverProtocol protocol_;
  SymbolColours symbolColours_;
  CoverProtocol drawWith_ = CoverProtocol::kNone;
  CoverProtocol shownWith_ = CoverProtocol::kNone;
  CellBox box_;  // where the next picture goes, in cells
  X11Overlay overlay_;
};

}  // namespace

CoverProtocol CoverProtocolFromConfig() {
  const std::string name = config::GetString("COVER_ART_PROTOCOL");
  if (name == "x11") return CoverProtocol::kX11;
  if (name == "kitty") return CoverProtocol::kKitty;
  if (name == "sixel") return CoverProtocol::kSixel;
  if (name == "iterm") return CoverProtocol::kIterm;
  if (name == "symbols") return CoverProtocol::kSymbols;
  if (name == "none") return CoverProtocol::kNone;
  return CoverProtocol::kAuto;
}

bool WantsTerminalGraphics(CoverProtocol protocol) {
  // Symbols need no answer: the terminal's colours are known from its description.
  return protocol != CoverProtocol::kX11 && protocol != CoverProtocol::kSymbols &&
         protocol != CoverProtocol::kNone;
}

std::unique_ptr<CoverBackend> NewCoverBackend() {
  return std::make_unique<ScreenCover>();
}

}  // namespace render
