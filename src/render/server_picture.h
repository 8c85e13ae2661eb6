#pragma once

// Covers the server sends itself, for a music directory that is not on this machine (a
// remote server): the picture embedded in the song ("readpicture"), else the cover file in
// the song's folder ("albumart"). They travel over a picture connection apart from the
// shared one, opened on the first such lookup to the shared one's address (with its password):
// a picture comes in many small chunks, and the shared connection must never be held that
// long while a draw waits for it. A connection the server dropped meanwhile (it hangs up on
// idle clients) is opened again, once per request.
//
// Runs on a renderer's task, one lookup at a time in the process: there is one picture
// connection. A stop on the lookup's stop token hurries the request running then (its
// renderer is going away and must not wait for a slow server); the connection, hurried for
// good, is closed after that lookup, so that the next one, another renderer's, opens a fresh
// one. Otherwise the connection lives until ResetServerPictures or the program's end.

#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"

namespace render {

// The cover of the song at library path `path` as the server has it, its bytes checked to
// decode as a picture; empty when the server has none that decodes. Fails when the server
// cannot be reached (no connection, or it was lost again after reconnecting), or on a stop.
core::Result<std::string> FetchServerPicture(std::string_view path, std::stop_token stop = {});

// Closes the picture connection (the shared one changed); the next lookup opens one anew.
// Not while a lookup runs.
void ResetServerPictures();

}  // namespace render
