#include "render/lastfm.h"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cache/cache.h"
#include "config/config.h"
#include "render/curl_library.h"
#include "render/image.h"
#include "render/picture_header.h"

namespace render {
namespace {

// The owner of libcurl's handles and strings (made only once the library is open).
struct CurlDeleter {
  void operator()(CURL* handle) const { (*Curl())->easy_cleanup(handle); }
  void operator()(char* text) const { (*Curl())->free(text); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using CurlString = std::unique_ptr<char, CurlDeleter>;

// libcurl asks this while a transfer runs (at least once a second), with the request's stop
// token; non-zero ends it.
int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

struct Response {
  long status = 0;
  std::string body;
};

// Collects the body, and stops the transfer once it outgrows its limit.
struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->limit) {
    sink->tooLarge = true;
    return 0;  // ends the transfer with an error
  }
  sink->body.append(data, bytes);
  return bytes;
}

// GET of `url`, following redirects, over http or https only. The error text never holds the
// URL, which may carry the API key. A stop on `stop` ends the transfer.
core::Result<Response> Get(const std::string& url, std::size_t limit, std::stop_token stop) {
  auto lib = Curl();
  if (!lib) return std::unexpected(lib.error());
  const CurlLibrary& cl = **lib;
  CurlPtr curl(cl.easy_init());
  if (!curl) return core::Fail("cannot start an HTTP request");
  Sink sink{{}, limit, false};
  CURL* c = curl.get();
  // Each option with the type libcurl reads it as (its checks do not see through a pointer).
  cl.easy_setopt(c, CURLOPT_URL, url.c_str());
  cl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  cl.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  cl.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  cl.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  cl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                 static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
  cl.easy_setopt(c, CURLOPT_TIMEOUT_MS,
                 static_cast<long>(std::chrono::milliseconds(kTransferTimeout).count()));
  // Signals would reach the other threads' system calls; the time limits work without them.
  cl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  cl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  cl.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  cl.easy_setopt(c, CURLOPT_XFERINFODATA, static_cast<void*>(&stop));
  cl.easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  cl.easy_setopt(c, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  const CURLcode code = cl.easy_perform(c);
  if (sink.tooLarge)
    return core::Fail("the answer is larger than " + std::to_string(limit) + " bytes");
  if (code != CURLE_OK)
    return core::Fail(std::string("HTTP request failed: ") + cl.easy_strerror(code));
  Response response;
  cl.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

std::string Escaped(CURL* curl, std::string_view text) {
  CurlString escaped((*Curl())->easy_escape(curl, text.data(), static_cast<int>(text.size())));
  return escaped ? std::string(escaped.get()) : std::string();
}

// The album information request for `artist` and `album`.
core::Result<std::string> AlbumInfoUrl(std::string_view artist, std::string_view album) {
  auto lib = Curl();
  if (!lib) return std::unexpected(lib.error());
  CurlPtr curl((*lib)->easy_init());
  if (!curl) return core::Fail("cannot start an HTTP request");
  std::string url = config::GetString("LASTFM_API_URL");
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "method=album.getinfo&format=json&api_key=" +
         Escaped(curl.get(), config::GetString("LASTFM_API_KEY")) +
         "&artist=" + Escaped(curl.get(), artist) + "&album=" + Escaped(curl.get(), album) +
         "&autocorrect=" + std::to_string(config::GetInt("LASTFM_AUTO_CORRECT"));
  return url;
}

// The link of the last picture the album information lists.
core::Result<std::string> LastImageLink(const std::string& body) {
  nlohmann::json reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (reply.is_discarded() || !reply.is_object())
    return core::Fail("Last.fm sent no album information");
  if (reply.contains("error")) {
    const auto message = reply.find("message");
    return core::Fail("Last.fm refused: " + (message != reply.end() && message->is_string()
                                                 ? message->get<std::string>()
                                                 : std::string("failed")));
  }
  const auto albumInfo = reply.find("album");
  if (albumInfo == reply.end() || !albumInfo->is_object())
    return core::Fail("Last.fm sent no album");
  const auto images = albumInfo->find("image");
  if (images == albumInfo->end() || !images->is_array() || images->empty())
    return core::Fail("Last.fm lists no picture of the album");
  const nlohmann::json& last = images->back();
  const auto link = last.is_object() ? last.find("#text") : last.end();
  if (!last.is_object() || link == last.end() || !link->is_string()) return std::string();
  return link->get<std::string>();
}

}  // namespace

core::Result<std::string> getImageFromLastFM(std::string_view artist, std::string_view album,
                                             const std::string& imagePath,
                                             std::stop_token stop) {
  auto url = AlbumInfoUrl(artist, album);
  if (!url) return std::unexpected(url.error());
  auto reply = Get(*url, kMaxReplyBytes, stop);
  if (!reply) return std::unexpected(reply.error());
  if (reply->status >= 500)
    return core::Fail("Last.fm failed with HTTP status " + std::to_string(reply->status));
  auto link = LastImageLink(reply->body);
  if (!link) return std::unexpected(link.error());
  return downloadImage(*link, imagePath, std::move(stop));
}

core::Result<std::string> downloadImage(const std::string& url, const std::string& imagePath,
                                        std::stop_token stop) {
  if (!url.starts_with("http")) return core::Fail("image Not Received");
  auto response = Get(url, kMaxPictureBytes, std::move(stop));
  if (!response) return std::unexpected(response.error());
  // An error page is no cover: it must never be cached in the album's name.
  if (response->status < 200 || response->status > 299)
    return core::Fail("the picture's server answered with HTTP status " +
                      std::to_string(response->status));
  if (auto picture = ReadPictureHeader(response->body); !picture)
    return std::unexpected(picture.error());
  if (!cache::WriteFileAtomically(imagePath, response->body, 0666))
    return core::Fail("could Not Write Image");
  return imagePath;
}

}  // namespace render
