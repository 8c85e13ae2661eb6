// Replies that carry a binary object (pictures), read in chunks through libmpdclient.

#include <mpd/client.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "mpd/connection.h"

namespace mpd {
namespace {

// How reading one chunk ended.
enum class ChunkEnd {
  kRead,      // a chunk of the object came
  kNone,      // the reply ended without one: no object
  kFailed,    // the connection's error state tells why
  kTooLarge,  // the object is announced larger than allowed; its bytes were not read
  kGarbled,   // sizes that do not add up, or more after the bytes
};

std::optional<std::size_t> Number(std::string_view text) {
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool SendChunkRequest(mpd_connection* c, BinaryCommand command, const std::string& uri,
                      unsigned offset) {
  return command == BinaryCommand::kReadPicture ? mpd_send_readpicture(c, uri.c_str(), offset)
                                                : mpd_send_albumart(c, uri.c_str(), offset);
}

// Asks for the chunk at the end of `object` and appends it. `total` is the size the first
// chunk announced (0 before it); every later chunk must announce the same.
ChunkEnd ReadChunk(mpd_connection* c, BinaryCommand command, const std::string& uri,
                   std::size_t maxBytes, std::string& object, std::size_t& total) {
  const std::size_t offset = object.size();
  if (!SendChunkRequest(c, command, uri, static_cast<unsigned>(offset))) return ChunkEnd::kFailed;
  std::optional<std::size_t> size;
  std::optional<std::size_t> length;
  bool garbled = false;
  // "size" (and "type" for an embedded picture) come first, then "binary" and the bytes.
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    const std::string_view name = pair->name;
    if (name == "size") size = Number(pair->value);
    if (name == "binary") {
      length = Number(pair->value);
      garbled = !length.has_value();
    }
    mpd_return_pair(c, pair);
    if (name == "binary") break;
  }
  if (!length && !garbled)
    return mpd_connection_get_error(c) == MPD_ERROR_SUCCESS ? ChunkEnd::kNone : ChunkEnd::kFailed;
  if (garbled || !size || (total != 0 && *size != total)) return ChunkEnd::kGarbled;
  if (*size > maxBytes) return ChunkEnd::kTooLarge;
  // A chunk must fit the object and bring it nearer its end, or the reading would never end.
  if (*length > *size - std::min(offset, *size) || (*length == 0 && offset < *size))
    return ChunkEnd::kGarbled;
  total = *size;
  // Even an empty chunk is followed by its line feed, which must be read.
  object.resize(offset + *length);
  if (!mpd_recv_binary(c, object.data() + offset, *length)) return ChunkEnd::kFailed;
  // Only the final "OK" may follow the bytes.
  bool extra = false;
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    extra = true;
    mpd_return_pair(c, pair);
  }
  if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) return ChunkEnd::kFailed;
  if (extra) return ChunkEnd::kGarbled;
  return *length == 0 ? ChunkEnd::kNone : ChunkEnd::kRead;
}

}  // namespace

core::Result<std::string> Connection::ReadBinary(BinaryCommand command, std::string_view uri,
                                                 std::size_t maxBytes) {
  const std::string path(uri);
  // A line break would end the command early and run the rest as a command of its own.
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    return core::Fail("a song path holds a line break or NUL character");
  std::lock_guard lock(mutex_);
  return Reopening([&] { return ReadBinaryOnce(command, path, maxBytes); });
}

core::Result<std::string> Connection::ReadBinaryOnce(BinaryCommand command,
                                                     const std::string& path,
                                                     std::size_t maxBytes) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  const std::chrono::milliseconds deadline = limits_.deadline;
  watchdog_.Arm(mpd_connection_get_fd(c), deadline);
  std::string object;
  std::size_t total = 0;
  ChunkEnd end = ChunkEnd::kRead;
  do {
    end = ReadChunk(c, command, path, maxBytes, object, total);
  } while (end == ChunkEnd::kRead && object.size() < total);
  const bool expired = watchdog_.Disarm();
  if (!expired && (end == ChunkEnd::kRead || (end == ChunkEnd::kNone && object.empty())))
    return object;
  if (expired) return std::unexpected(ReadFailure(true, false, deadline));
  if (end == ChunkEnd::kFailed) return std::unexpected(TakeError());
  // The rest of the reply is unread or out of step: the socket cannot be trusted any more.
  const std::string reason =
      end == ChunkEnd::kTooLarge
          ? "a picture from " + Quoted(address_.address) + " is larger than " +
                std::to_string(maxBytes) + " bytes"
          : "a picture from " + Quoted(address_.address) + " did not add up to its size";
  Drop(reason);
  return core::Fail(reason);
}

}  // namespace mpd
