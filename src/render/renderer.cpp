#include "render/renderer.h"

#include <optional>
#include <utility>

#include "render/server_picture.h"

namespace render {
namespace {

// What `work` gives, or nothing when it throws: memory that ran out for a picture, or
// anything else, costs that song its picture and never ends the program.
template <typename Work>
auto Safely(Work&& work) -> std::optional<decltype(work())> {
  try {
    return work();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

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

bool Renderer::ShowScaled(const std::string& file, const std::stop_token& stop) {
  const auto show = [&] {
    const Placement placement = backend_->Place();
    // Before the first draw, or on a terminal that tells no pixel sizes (or draws no pictures):
    // nothing to show, nothing to decode, and nothing to say about it.
    if (placement.Empty()) return false;
    auto scaled = backend_->Decode(file, placement, stop);
    return scaled && backend_->Show(*scaled, placement.x, placement.y);
  };
  return Safely(show).value_or(false);
}

void Renderer::HideSafely() {
  Safely([&] {
    backend_->Hide();
    return true;
  });
}

void Renderer::OpenImage(std::stop_token stop, std::string message) {
  for (;;) {
    std::optional<std::string> cover;
    if (message != kStop) {
      auto found = Safely([&] { return backend_->Find(message, stop); });
      if (found && *found) cover = std::move(**found);
    }
    bool current = true;
    {
      std::lock_guard lock(mutex_);
      // A newer song came while this one was looked up: its cover would be wrong now.
      current = !next_.has_value();
      areaChanged_ = false;
    }
    bool shown = current && cover && ShowScaled(*cover, stop);

    // Follows the image box until the next message.
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, stop, [&] { return next_.has_value() || areaChanged_; });
      const bool closing = stop.stop_requested();
      if (closing || next_) {
        if (!closing) message = std::exchange(next_, std::nullopt).value();
        lock.unlock();
        if (shown) HideSafely();
        if (closing) {
          backend_.reset();  // the overlay goes on this thread, with its connection
          return;
        }
        break;
      }
      areaChanged_ = false;
      lock.unlock();
      if (!cover) continue;
      if (shown) HideSafely();
      shown = ShowScaled(*cover, stop);
    }
  }
}

std::unique_ptr<Renderer> NewRenderer() {
  return std::make_unique<Renderer>(NewCoverBackend());
}

}  // namespace render
