#pragma once

// Where the library model's messages for the user go ("Track Added : ...", "Empty Search!").
//
// The notification service plugs in here once it runs; until then, and in tests that leave it
// unset, messages are dropped. Set once by start-up before the event loop runs; read-only
// afterwards. Send is called on the event loop's thread; an implementation that hands the text
// to another task does its own locking.

#include <string>

namespace client {

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Shows `text` to the user; may wait until the service takes it.
  virtual void Send(std::string text) = 0;
};

// The service every message of this module goes to; null: messages are dropped.
extern NotificationSink* NOTIFICATION_SERVER;

void SetNotificationServer(NotificationSink* server);

// Hands `text` to NOTIFICATION_SERVER, if one is set.
void Notify(std::string text);

}  // namespace client
