#pragma once

// What the renderer's task does with a song, apart from its own timing: find and decode the
// song's cover, tell where the picture goes now, and show or hide it. The task calls these
// from its own thread only, one at a time.

#include <memory>
#include <stop_token>
#include <string>

#include "core/error.h"
#include "render/image.h"

namespace render {

class CoverBackend {
 public:
  virtual ~CoverBackend() = default;

  // The picture file of the song at library path `path`. May take long (a file to read, a
  // download), unless `stop` is stopped; fails when there is nothing to show.
  virtual core::Result<std::string> Find(const std::string& path, std::stop_token stop) = 0;
  // The picture in `file` decoded and scaled for `placement` (not empty); gives up once
  // `stop` is stopped.
  virtual core::Result<Image> Decode(const std::string& file, const Placement& placement,
                                     const std::stop_token& stop) = 0;
  // Where a picture goes now and how large it is.
  virtual Placement Place() = 0;
  // Shows `image` (already of the placement's size) at (x, y); false when nothing shows.
  virtual bool Show(const Image& image, int x, int y) = 0;
  virtual void Hide() = 0;
};

// What draws the cover (COVER_ART_PROTOCOL): kAuto takes the X11 overlay where it works,
// else what the terminal said it draws (the APC graphics protocol, then sixel), else block
// symbols in the image box's cells (on a terminal of 256 colours or more). kIterm is only
// ever chosen by name: terminals that take its inline images answer no question about them.
enum class CoverProtocol { kAuto, kX11, kKitty, kSixel, kIterm, kSymbols, kNone };
// The setting; an unknown name reads as kAuto.
CoverProtocol CoverProtocolFromConfig();
// Whether `protocol` may need the terminal's own graphics, so that the screen must ask.
bool WantsTerminalGraphics(CoverProtocol protocol);

// The real thing: the lookup through the cache, the song file and Last.fm, the image box of
// the screen and the terminal's cell size, and the X11 overlay or the terminal's graphics
// (handed to the screen through term::Graphics()).
std::unique_ptr<CoverBackend> NewCoverBackend();

}  // namespace render
