/*
 * Reads what changed in the play queue since a version, and the queued songs at given ids.
 * ReadQueueChanges sends "plchangesposid" and "status" as one command list. ParsePlaces turns the
 * first reply into position/id pairs, and VersionOf reads the queue's version and length from the
 * second, which is also handed back whole. ReadQueuedSongs sends one "playlistid" per id through
 * RunEach and keeps a song only where that command's own reply holds exactly one entry.
 */
#include "mpd/queue_changes.h"

#include <charconv>
#include <utility>

namespace mpd {
namespace {

// Accepts only text that is a number from its first character to its last. "12" gives 12, while
// "12a", "", "-1" for an unsigned type, or a value past the type's range give nothing.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The "cpos"/"Id" pairs of a "plchangesposid" reply, one place per "cpos". The reply does not
// start at a song's "file", so it comes as one entry holding every pair in order.
core::Result<std::vector<QueuePlace>> ParsePlaces(const Reply& reply) {
  std::vector<QueuePlace> places;
  // `bad` gathers every fault without stopping the walk. `idPending` is set between a "cpos" and
  // its "Id", so a second "cpos" before an "Id", or an "Id" without a "cpos" before it, fails the
  // parse.
  bool bad = false;
  bool idPending = false;
  for (const Attributes& entry : reply) {
    entry.ForEach([&](std::string_view key, std::string_view value) {
      if (key == "cpos") {
        const auto position = ParseNumber<std::size_t>(value);
        bad = bad || !position || idPending;
        // A position that is not a number still gets a place, so that its "Id" has somewhere to
        // go; `bad` already throws the result away.
        places.push_back({position.value_or(0), 0});
        idPending = true;
      } else if (key == "Id") {
        const auto id = ParseNumber<unsigned>(value);
        bad = bad || !id || !idPending;
        // Guards an "Id" that comes before any "cpos", which has already failed through idPending.
        if (!places.empty()) places.back().id = id.value_or(0);
        idPending = false;
      }
    });
  }
  // For "cpos: 3, Id: 17, cpos: 4, Id: 9" the result is {3, 17}, {4, 9}. A trailing "cpos: 5" with
  // no "Id" leaves idPending set and fails.
  if (bad || idPending) return core::Fail("the queue's changes could not be read");
  return places;
}

}  // namespace

// The version is kept as text but must read as an unsigned number, and the length must read as a
// number too. An empty reply, or either value not a number, gives nothing.
std::optional<QueueVersion> VersionOf(const Reply& status) {
  if (status.empty()) return std::nullopt;
  const std::string_view version = status.front().Get("playlist");
  const auto length = ParseNumber<std::size_t>(status.front().Get("playlistlength"));
  if (!ParseNumber<unsigned long long>(version) || !length) return std::nullopt;
  return QueueVersion{std::string(version), *length};
}

core::Result<QueueChanges> ReadQueueChanges(Connection& connection, std::string_view version) {
  // Reply 0 is the changes and reply 1 the status, in the order of this list.
  const Command list[] = {{"plchangesposid", {std::string(version)}}, {"status", {}}};
  auto replies = connection.RunList(list);
  if (!replies) return std::unexpected(replies.error());
  auto places = ParsePlaces((*replies)[0]);
  if (!places) return std::unexpected(places.error());
  const std::optional<QueueVersion> now = VersionOf((*replies)[1]);
  if (!now) return core::Fail("the status names no queue version");
  // now->version is its own string, so moving the status reply into the result afterwards leaves
  // it intact.
  return QueueChanges{std::move(*places), now->version, now->length, std::move((*replies)[1])};
}

core::Result<std::vector<std::optional<Attributes>>> ReadQueuedSongs(
    Connection& connection, std::span<const unsigned> ids) {
  std::vector<Command> commands;
  commands.reserve(ids.size());
  // One command per id, in the order of `ids`, so result i belongs to ids[i].
  for (const unsigned id : ids) commands.push_back({"playlistid", {std::to_string(id)}});
  auto results = connection.RunEach(commands);
  if (!results) return std::unexpected(results.error());
  std::vector<std::optional<Attributes>> songs(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    core::Result<Reply>& result = (*results)[i];
    // A refused command, or a reply not of exactly one entry, leaves songs[i] empty. Only RunEach
    // failing as a whole fails the call.
    if (result && result->size() == 1) songs[i] = std::move(result->front());
  }
  return songs;
}

}  // namespace mpd
