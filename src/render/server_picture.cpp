#include "render/server_picture.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "mpd/connection.h"
#include "render/image.h"
#include "render/lastfm.h"
#include "render/renderer.h"

namespace render {
namespace {

// How long a request may still take once the program is on its way out.
constexpr std::chrono::milliseconds kCancelledLimit{1};

// The picture connection. Opened and used on the renderer's task alone, which reads it
// without the lock; the lock keeps CancelServerPictures from meeting it half made.
std::mutex mutex;
std::unique_ptr<mpd::Connection> pictures;
bool cancelled = false;

// The picture connection, opened to the shared connection's server when there is none.
// Opened outside the lock, so that a cancel never waits for a slow connect.
core::Result<mpd::Connection*> PictureConnection() {
  if (pictures) return pictures.get();
  if (CONN == nullptr) return core::Fail("no MPD connection to take the address from");
  const mpd::Address& address = CONN->address();
  {
    std::lock_guard lock(mutex);
    if (cancelled) return core::Fail("the program is on its way out");
  }
  auto opened = mpd::Connection::Open(address);
  if (!opened) return std::unexpected(opened.error());
  std::lock_guard lock(mutex);
  if (cancelled) (*opened)->Hurry(kCancelledLimit);
  pictures = std::move(*opened);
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

}  // namespace

core::Result<std::string> FetchServerPicture(std::string_view path) {
  auto conn = PictureConnection();
  if (!conn) return std::unexpected(conn.error());
  for (const mpd::BinaryCommand command :
       {mpd::BinaryCommand::kReadPicture, mpd::BinaryCommand::kAlbumArt}) {
    auto bytes = Ask(**conn, command, path);
    // A refusal (no such file, a server without the command) only means: not this way.
    if (!bytes && !(*conn)->Connected()) return std::unexpected(bytes.error());
    // Only a real picture is kept: anything else would stay cached for good.
    if (bytes && !bytes->empty() && DecodeImage(*bytes)) return std::move(*bytes);
  }
  return std::string();
}

void ResetServerPictures() {
  std::unique_ptr<mpd::Connection> old;
  {
    std::lock_guard lock(mutex);
    old = std::move(pictures);
  }
}

void CancelServerPictures() {
  std::lock_guard lock(mutex);
  cancelled = true;
  if (pictures) pictures->Hurry(kCancelledLimit);
}

}  // namespace render
