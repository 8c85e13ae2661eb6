#pragma once

// Gets a freshly started private server ready for the demo: its database scanned, the whole
// library in the queue, repeated, and the first song playing, so that the program opens on
// a live screen and stays live however long it is left open.
//
// Plain functions over one connection; call them from one thread at a time.

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/error.h"

namespace mpd {
class Connection;
}

namespace demo {

// Connects to the server's Unix socket, retrying until `timeout` passes: a server that was
// just started may not have bound its socket yet.
core::Result<std::unique_ptr<mpd::Connection>> ConnectWhenReady(const std::filesystem::path& socket,
                                                                std::chrono::milliseconds timeout);

// Rescans the music directory and waits until the new database is in place, then replaces
// the queue with every song, turns repeat on and plays the first one.
core::Result<void> FillQueueAndPlay(mpd::Connection& connection, std::chrono::milliseconds timeout);

// Waits until the first song is audibly under way (elapsed time moving). Fails with the
// server's message when the player reports an error, as it does when the audio output cannot
// be opened; a player that is merely slow to start is not taken for a broken output.
core::Result<void> AwaitPlayback(mpd::Connection& connection, std::chrono::milliseconds timeout);

}  // namespace demo
