#pragma once

// The connection the library model talks through, handed over at start-up.

#include "mpd/connection.h"

namespace client {

// Set once by start-up before any other use; read-only afterwards.
extern mpd::Connection* CONN;

void SetConnection(mpd::Connection* connection);

}  // namespace client
