#pragma once

// The cover-art renderer: a task of its own that takes song paths, or "stop", from an
// unbuffered queue, shows the picture for each path and hides it when the next message comes.
// The status bar tells it about each new current song (through ui::RendererHandle); start-up
// starts it with the song that is current then.
//
// This file holds the task and its queue. Finding the picture and laying it over the
// terminal plug in at ShowCover/HideCover; until they do, messages are taken and nothing is
// shown.
//
// Owns its task, which the destructor ends (closing the queue) and joins. Send may be called
// from any thread; Start once, from the thread that owns the renderer.

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "client/notification.h"
#include "core/channel.h"
#include "mpd/connection.h"
#include "ui/shared.h"

namespace render {

// The shared connection, for the cover-art lookup; set once by start-up.
extern mpd::Connection* CONN;
void SetConnection(mpd::Connection* connection);

// The message that means: nothing plays, show no picture.
inline constexpr std::string_view kStop = "stop";

// Where the renderer reports to the user; set once by start-up before Start.
extern client::NotificationSink* NOTIFY;
void SetNotificationServer(client::NotificationSink* server);

class Renderer : public ui::RendererHandle {
 public:
  Renderer() = default;
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts the task with `path` as its first message.
  void Start(std::string path);
  // Hands `path` to the task; returns once the task has taken it, or at once when the
  // renderer has been shut down.
  void Send(std::string path) override;

 private:
  // The task: shows `path`'s picture, then waits for the next message, hides the picture and
  // goes on with the new message, until the queue is closed.
  void OpenImage(std::string path, core::Channel<std::string>& queue);

  core::Channel<std::string> c;
  std::jthread task_;  // last: joined before the queue goes away
};

std::unique_ptr<Renderer> NewRenderer();

}  // namespace render
