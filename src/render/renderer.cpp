#include "render/renderer.h"

#include <utility>

#include "render/server_picture.h"

namespace render {

mpd::Connection* CONN = nullptr;
client::NotificationSink* NOTIFY = nullptr;

void SetConnection(mpd::Connection* connection) {
  CONN = connection;
  // The picture connection followed the old one's server.
  ResetServerPictures();
}

void SetNotificationServer(client::NotificationSink* server) {
  NOTIFY = server;
}

Renderer::Renderer(std::unique_ptr<CoverBackend> backend) : backend_(std::move(backend)) {}

Renderer::~Renderer() {
  // A lookup waiting on the network gives up, and the task ends: nothing may hold the way out.
  task_.request_stop();
}

void Renderer::Start(std::string path) {
  task_ = std::jthread([this, path = std::move(path)](std::stop_token stop) mutable {
    OpenImage(std::move(stop), std::move(path));
  });
}

void Renderer::Send(std::string path) {
  {
    std::lock_guard lock(mutex_);
    next_ = std::move(path);
  }
  changed_.notify_all();
}

void Renderer::AreaChanged() {
  {
    std::lock_guard lock(mutex_);
    areaChanged_ = true;
  }
  changed_.notify_all();
}

bool Renderer::ShowScaled(const Image& cover) {
  const Placement placement = backend_->Place();
  // Before the first draw, or on a terminal that tells no pixel sizes: nothing to show, and
  // nothing to say about it.
  if (placement.Empty()) return false;
  return backend_->Show(Scale(cover, placement.width, placement.height), placement.x, placement.y);
}

void Renderer::OpenImage(std::stop_token stop, std::string message) {
  for (;;) {
    std::optional<Image> cover;
    if (message != kStop) {
      auto loaded = backend_->Load(message, stop);
      if (loaded) cover = std::move(*loaded);
    }
    bool current = true;
    {
      std::lock_guard lock(mutex_);
      // A newer song came while this one was looked up: its cover would be wrong now.
      current = !next_.has_value();
      areaChanged_ = false;
    }
    bool shown = current && cover && ShowScaled(*cover);

    // Follows the image box until the next message.
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, stop, [&] { return next_.has_value() || areaChanged_; });
      const bool closing = stop.stop_requested();
      if (closing || next_) {
        if (!closing) message = std::exchange(next_, std::nullopt).value();
        lock.unlock();
        if (shown) backend_->Hide();
        if (closing) {
          backend_.reset();  // the overlay goes on this thread, with its connection
          return;
        }
        break;
      }
      areaChanged_ = false;
      lock.unlock();
      if (!cover) continue;
      if (shown) backend_->Hide();
      shown = ShowScaled(*cover);
    }
  }
}

std::unique_ptr<Renderer> NewRenderer() {
  return std::make_unique<Renderer>(NewCoverBackend());
}

}  // namespace render
