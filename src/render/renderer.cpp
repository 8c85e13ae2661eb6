#include "render/renderer.h"

#include <utility>

namespace render {

mpd::Connection* CONN = nullptr;
client::NotificationSink* NOTIFY = nullptr;

namespace {

// Shows the cover of the song at `path`; true when something is now on screen and must be
// hidden at the next message. The picture itself arrives with the cover-art lookup.
bool ShowCover(std::string_view path) {
  (void)path;
  return false;
}

void HideCover() {}

}  // namespace

void SetConnection(mpd::Connection* connection) {
  CONN = connection;
}

void SetNotificationServer(client::NotificationSink* server) {
  NOTIFY = server;
}

Renderer::~Renderer() {
  c.Close();
}

void Renderer::Start(std::string path) {
  task_ = std::jthread([this, path = std::move(path)]() mutable { OpenImage(std::move(path), c); });
}

void Renderer::Send(std::string path) {
  c.Send(std::move(path));
}

void Renderer::OpenImage(std::string path, core::Channel<std::string>& queue) {
  for (;;) {
    const bool shown = path != kStop && ShowCover(path);
    std::optional<std::string> next = queue.Receive();
    if (shown) HideCover();
    if (!next) return;  // shut down
    path = std::move(*next);
  }
}

std::unique_ptr<Renderer> NewRenderer() {
  return std::make_unique<Renderer>();
}

}  // namespace render
