#pragma once

// The cover-art renderer: a task of its own that shows the current song's cover over the
// image box and hides it when the song changes or stops. The status bar tells it about each
// new current song (through ui::RendererHandle), start-up starts it with the song that is
// current then, and the screen tells it when the image box moved or changed size.
//
// Telling it never waits: the messages go into a one-place mailbox where the newest
// replaces any older one still waiting, so the drawing pass never stands still behind a
// lookup (a slow disk, a Last.fm download). A cover whose song stopped being current while it
// was looked up is not shown. After a resize the picture shown is placed and scaled anew
// without another lookup.
//
// Only the scaled picture is ever held, and only while it is handed to the backend: a resize
// decodes the picture file again at the new size. Whatever the backend throws (memory that
// ran out for a picture) costs that song its picture, never the program.
//
// Owns its task and what it shows with (the CoverBackend, used on the task alone). The
// destructor stops the task: the lookup running then gives up (the task's stop token reaches
// the server's pictures and Last.fm, so a slow server never holds the way out), and the task
// takes its picture off the screen and ends. Only this renderer's work stops: another one's
// lookups go on. Send and AreaChanged may be called from any thread; Start once, from the
// thread that owns the renderer.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "client/notification.h"
#include "mpd/connection.h"
#include "render/cover_backend.h"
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
  explicit Renderer(std::unique_ptr<CoverBackend> backend);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts the task with `path` (a song's library path, or kStop) as its first message.
  void Start(std::string path);
  // Tells the task the new current song, or kStop. Never waits.
  void Send(std::string path) override;
  // Tells the task that the image box moved or changed size. Never waits.
  void AreaChanged();

 private:
  // The task: shows `path`'s cover, then follows the messages until `stop` is stopped.
  void OpenImage(std::stop_token stop, std::string path);
  // Places the picture in `file`, decodes it at that size and shows it; true when it is on
  // screen. Nothing is decoded while no picture can be drawn.
  bool ShowScaled(const std::string& file, const std::stop_token& stop);
  // Takes the picture shown off the screen; a backend that throws meanwhile ends nothing.
  void HideSafely();

  std::unique_ptr<CoverBackend> backend_;  // the task's alone once it runs

  std::mutex mutex_;  // guards the two below
  std::condition_variable_any changed_;  // also woken by the task's stop
  std::optional<std::string> next_;  // the newest message not yet taken
  bool areaChanged_ = false;

  std::jthread task_;  // last: stopped and joined before the rest goes away
};

std::unique_ptr<Renderer> NewRenderer();

}  // namespace render
