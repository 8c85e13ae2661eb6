#include "render/chafa_picture.h"

#include <unistd.h>

#include "render/chafa_handles.h"
#include "render/terminal_graphics.h"

namespace render {
namespace {

// What chafa knows of terminals' picture sequences. The environment's terminal often lists
// none (xterm-256color does not), and chafa then prints nothing: the fallback description
// fills them in. The program has already decided what the terminal speaks. Made once,
// then only read.
const ChafaTermInfo* TermInfo() {
  static const ChafaTermInfoPtr info = [] {
    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfoPtr detected(chafa_term_db_detect(db, environ));
    const ChafaTermInfoPtr fallback(chafa_term_db_get_fallback_info(db));
    chafa_term_info_supplement(detected.get(), fallback.get());
    return detected;
  }();
  return info.get();
}

ChafaPixelMode PixelMode(PictureSequence kind) {
  switch (kind) {
    case PictureSequence::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PictureSequence::kSixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PictureSequence::kIterm:
      return CHAFA_PIXEL_MODE_ITERM2;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasPtr Draw(const ChafaCanvasConfig* config, const Image& image) {
  ChafaCanvasPtr canvas(chafa_canvas_new(config));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.rgba.data(),
                               image.width, image.height, image.width * 4);
  return canvas;
}

// The kitty picture sent under kCoverImageId, so that the next one replaces it and
// KittyErase deletes it, quietly (an answer would only come back as input to throw away)
// and leaving the cursor where it was.
std::string WithCoverId(std::string sequence) {
  constexpr std::string_view kStart = "\x1b_Ga=T,";
  if (sequence.starts_with(kStart))
    sequence.insert(kStart.size(), "i=" + std::to_string(kCoverImageId) + ",q=2,C=1,");
  return sequence;
}

term::Color Colour(gint packed) {
  return packed < 0 ? term::Color() : term::Color::FromHex(static_cast<std::uint32_t>(packed));
}

// Palette indices past 255 stand for the transparent, foreground and background colours.
term::Color PaletteColour(gint index) {
  return index >= 0 && index <= 255 ? term::Color::Palette(static_cast<std::uint8_t>(index))
                                    : term::Color();
}

}  // namespace

std::string ChafaSequence(const Image& image, PictureSequence kind, const CellBox& box) {
  if (image.width <= 0 || image.height <= 0 || box.columns <= 0 || box.rows <= 0 ||
      box.cellWidth <= 0 || box.cellHeight <= 0)
    return {};
  const ChafaCanvasConfigPtr config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), box.columns, box.rows);
  chafa_canvas_config_set_cell_geometry(config.get(), box.cellWidth, box.cellHeight);
  chafa_canvas_config_set_pixel_mode(config.get(), PixelMode(kind));
  // Sixel's palette is chafa's choice for the picture; dithering hides its bands.
  if (kind == PictureSequence::kSixel)
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_ORDERED);
  const ChafaCanvasPtr canvas = Draw(config.get(), image);
  const GStringPtr printed(
      chafa_canvas_print(canvas.get(), const_cast<ChafaTermInfo*>(TermInfo())));
  std::string sequence(printed->str, printed->len);
  return kind == PictureSequence::kKitty ? WithCoverId(std::move(sequence)) : sequence;
}

SymbolColours SymbolColoursFor(bool truecolor, int colors) {
  if (truecolor) return SymbolColours::kTrue;
  return colors >= 256 ? SymbolColours::kIndexed : SymbolColours::kNone;
}

term::CellPicture ChafaSymbols(const Image& image, int columns, int rows, SymbolColours colours) {
  term::CellPicture picture;
  if (colours == SymbolColours::kNone || image.width <= 0 || image.height <= 0 || columns <= 0 ||
      rows <= 0)
    return picture;
  const ChafaSymbolMapPtr symbols(chafa_symbol_map_new());
  // Block elements only: every terminal font has them, one cell wide.
  chafa_symbol_map_add_by_tags(symbols.get(),
                               ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                               CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_SPACE));
  const ChafaCanvasConfigPtr config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
  // The palette's first 16 colours are the user's theme: only the fixed 240 are the
  // picture's own.
  chafa_canvas_config_set_canvas_mode(config.get(), colours == SymbolColours::kTrue
                                                        ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                        : CHAFA_CANVAS_MODE_INDEXED_240);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
  const ChafaCanvasPtr canvas = Draw(config.get(), image);

  picture.width = columns;
  picture.height = rows;
  picture.cells.reserve(static_cast<std::size_t>(columns * rows));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      gint fg = -1;
      gint bg = -1;
      term::CellPicture::Cell cell;
      cell.character = chafa_canvas_get_char_at(canvas.get(), x, y);
      if (colours == SymbolColours::kTrue) {
        chafa_canvas_get_colors_at(canvas.get(), x, y, &fg, &bg);
        cell.foreground = Colour(fg);
        cell.background = Colour(bg);
      } else {
        chafa_canvas_get_raw_colors_at(canvas.get(), x, y, &fg, &bg);
        cell.foreground = PaletteColour(fg);
        cell.background = PaletteColour(bg);
      }
      picture.cells.push_back(cell);
    }
  return picture;
}

}  // namespace render
