#include "render/server_picture.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>

#include "mpd/connection.h"
#include "render/image.h"
#include "render/lastfm.h"
#include "render/picture_header.h"
#include "render/renderer.h"

namespace render {
namespace {

// How long a request may still take once its lookup is stopped.
constexpr std::chrono::milliseconds kStoppedLimit{1};

// The picture connection. Opened and used on the renderer's task alone, which reads it
// without the lock; the lock keeps a stop on another thread from meeting it half made.
std::mutex mutex;
std::unique_ptr<mpd::Connection> pictures;

// A lookup's stop: the request running now, if any, gives up at once.
void HurryPictures() {
  std::lock_guard lock(mutex);
  if (pictures) pictures->Hurry(kStoppedLimit);
}

// The picture connection, opened to the shared connection's server when there is none.
// Opened outside the lock, so that a stop never waits for a slow connect.
core::Result<mpd::Connection*> PictureConnection(const std::stop_token& stop) {
  if (pictures) return pictures.get();
  if (CONN == nullptr) return core::Fail("no MPD connection to take the address from");
  if (stop.stop_requested()) return core::Fail("the lookup was stopped");
  auto opened = mpd::Connection::Open(CONN->address());
  if (!opened) return std::unexpected(opened.error());
  std::lock_guard lock(mutex);
  pictures = std::move(*opened);
  // A stop that came during the connect found no connection to hurry.
  if (stop.stop_requested()) pictures->Hurry(kStoppedLimit);
  return pictures.get();
}

// One command's picture; a connection found lost is opened again and asked once more.
core::Result<std::string> Ask(mpd::Connection& conn, mpd::BinaryCommand command,
                              std::string_view path) {
  auto bytes = conn.ReadBinary(command, path, kMaxPictureBytes);
  if (bytes || conn.Connected()) return bytes;
  if (auto again = conn.Reconnect(); !again) return std::unexpected(again.error());
  return conn.ReadBinary(command, path, kMaxPictureBytes);
}

// The embedded picture, else the folder's cover; empty when neither is a picture a cover may
// be (its header is read, not its pixels).
core::Result<std::string> AskForPicture(std::string_view path, const std::stop_token& stop) {
  auto conn = PictureConnection(stop);
  if (!conn) return std::unexpected(conn.error());
  for (const mpd::BinaryCommand command :
       {mpd::BinaryCommand::kReadPicture, mpd::BinaryCommand::kAlbumArt}) {
    auto bytes = Ask(**conn, command, path);
    // A refusal (no such file, a server without the command) only means: not this way.
    if (!bytes && !(*conn)->Connected()) return std::unexpected(bytes.error());
    // Only a real picture is kept: anything else would stay cached for good.
    if (bytes && ReadPictureHeader(*bytes)) return std::move(*bytes);
  }
  return std::string();
}

}  // namespace

core::Result<std::string> FetchServerPicture(std::string_view path, std::stop_token stop) {
  const std::stop_callback hurry(stop, &HurryPictures);
  auto picture = AskForPicture(path, stop);
  // Hurried for good, the connection is of no use to the next lookup.
  if (stop.stop_requested()) ResetServerPictures();
  return picture;
}

void ResetServerPictures() {
  std::unique_ptr<mpd::Connection> old;
  {
    std::lock_guard lock(mutex);
    old = std::move(pictures);
  }
}

}  // namespace render
