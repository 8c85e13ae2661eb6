#pragma once

// Covers from Last.fm: the album information request (album.getinfo) and the download of the
// picture it links to, over HTTP(S) with the certificate checked, time limits on both and a
// size limit on what is read. Only a real picture is stored: an error page or anything else
// that does not decode counts as a failure. The API key never appears in an error text.
//
// Runs on the renderer's task; nothing here is shared. Each request gives up (within about
// a second, as often as libcurl reports progress) once its caller's stop token is stopped:
// the renderer is going away and must not wait for a slow web server.

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"

namespace render {

// How long a request may take to connect, and in all.
inline constexpr std::chrono::seconds kConnectTimeout{5};
inline constexpr std::chrono::seconds kTransferTimeout{15};
// The most a picture, and an album information reply, may hold.
inline constexpr std::size_t kMaxPictureBytes = 20 * 1024 * 1024;
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;

// Asks Last.fm (LASTFM_API_URL, with LASTFM_API_KEY and LASTFM_AUTO_CORRECT) for the album's
// pictures and stores the last one listed at `imagePath`; returns `imagePath`. Fails on a
// transport error, a refused or failed request, an empty picture list, a failed download,
// or a stop on `stop`.
core::Result<std::string> getImageFromLastFM(std::string_view artist, std::string_view album,
                                             const std::string& imagePath,
                                             std::stop_token stop = {});

// Downloads `url` and stores it at `imagePath` when it is a picture (a 2xx answer whose body
// decodes); returns `imagePath`. A link that does not begin with "http" fails at once
// ("image Not Received"); a failed write gives "could Not Write Image".
core::Result<std::string> downloadImage(const std::string& url, const std::string& imagePath,
                                        std::stop_token stop = {});

}  // namespace render
