#pragma once

// What the screen talks to: the shared MPD connection, the cover-art renderer, and the way a
// lost connection ends the program. Set once by start-up before the event loop runs; read
// on the event loop afterwards.

#include <functional>
#include <string>

#include "core/error.h"
#include "mpd/connection.h"

namespace ui {

// The connection the status bar asks for the current song and the status.
extern mpd::Connection* CONN;
void SetConnection(mpd::Connection* connection);

// The cover-art renderer as the status bar sees it: it is only ever told which song file to
// show, or "stop". Send never waits (the status bar calls it from inside a draw): a newer
// text replaces one the renderer has not taken yet.
class RendererHandle {
 public:
  virtual ~RendererHandle() = default;
  virtual void Send(std::string text) = 0;
};

// Null until start-up connects the renderer; song changes are then not passed on.
extern RendererHandle* RENDERER;
void ConnectRenderer(RendererHandle* renderer);

// Called on the event loop, possibly from inside a draw, when the status bar or a view finds
// the server gone. The handler must not wait for the draw: it either ends the program (see
// widgets::Application::RequestStop) or takes the server down (see ServerLink) at once and
// leaves the reconnecting to the loop's next turn. Without one the bar simply shows nothing.
using ConnectionLostHandler = std::function<void(const core::Error&)>;
void SetConnectionLostHandler(ConnectionLostHandler handler);
void ReportConnectionLost(const core::Error& error);

// After a request on CONN failed: true, and the loss reported as above, when the connection
// itself is lost rather than the request refused.
bool ReportIfLost();

}  // namespace ui
