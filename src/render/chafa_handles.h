#pragma once

// Owners of libchafa's objects (and the GString its printing returns): one deleter for them
// all, each dropping its reference (or freeing the string) when the owner goes. Include only
// from .cpp files: it brings in chafa's and glib's headers.

#include <chafa.h>

#include <memory>

namespace render {

struct ChafaDeleter {
  void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};

using ChafaSymbolMapPtr = std::unique_ptr<ChafaSymbolMap, ChafaDeleter>;
using ChafaCanvasConfigPtr = std::unique_ptr<ChafaCanvasConfig, ChafaDeleter>;
using ChafaCanvasPtr = std::unique_ptr<ChafaCanvas, ChafaDeleter>;
using ChafaTermInfoPtr = std::unique_ptr<ChafaTermInfo, ChafaDeleter>;
using GStringPtr = std::unique_ptr<GString, ChafaDeleter>;

}  // namespace render
