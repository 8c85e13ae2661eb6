/*
 * Keeps the one sink Notify hands each text to; while it is null, texts are dropped.
 */
#include "client/notification.h"

#include <utility>

namespace client {

NotificationSink* NOTIFICATION_SERVER = nullptr;

void SetNotificationServer(NotificationSink* server) {
  NOTIFICATION_SERVER = server;
}

void Notify(std::string text) {
  if (NOTIFICATION_SERVER != nullptr) NOTIFICATION_SERVER->Send(std::move(text));
}

}  // namespace client
