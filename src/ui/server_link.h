#pragma once

// Whether the server can be asked now, as the event loop knows it: up from start-up until
// the connection is found lost (by a request, or by the change watcher), then down, with the
// reason, until the reconnector has made it again. While it is down nothing on the loop asks
// the server: the status bar shows what the server last said and the reconnecting line, the
// views keep the rows they show, and the keys that need the server are refused.
//
// Event loop only.

#include <string>

namespace ui {

class ServerLink {
 public:
  bool Up() const { return up_; }
  // Why it is down: the latest failure, as the connection worded it (outside text: escape
  // it before it is shown).
  const std::string& Reason() const { return reason_; }

  void SetDown(std::string reason);
  void SetUp();

 private:
  bool up_ = true;
  std::string reason_;
};

// The one the screen uses.
ServerLink& LINK();

// The status line while the server is down: "Connection lost, reconnecting..." and the
// reason, made safe to show (no control character, escaped for the tagged text).
std::string ReconnectingLine(const std::string& reason);

}  // namespace ui
