/*
 * Holds the process-wide MPD connection that the client's commands go through.
 */
#include "client/client.h"

namespace client {

mpd::Connection* CONN = nullptr;

void SetConnection(mpd::Connection* connection) {
  CONN = connection;
}

}  // namespace client
