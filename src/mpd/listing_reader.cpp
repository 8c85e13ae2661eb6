#include "mpd/listing_reader.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "mpd/request_error.h"

namespace mpd {
namespace {

// The code of an "ACK [code@index] ..." line; -1 when it has none.
int AckCode(std::string_view line) {
  constexpr std::string_view kStart = "ACK [";
  if (!line.starts_with(kStart)) return -1;
  line.remove_prefix(kStart.size());
  int code = -1;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), code);
  return ec == std::errc() && end != line.data() + line.size() && *end == '@' ? code : -1;
}

// The text of an "ACK [code@index] {command} text" line, as libmpdclient gives it.
std::string AckText(std::string_view line) {
  if (const std::size_t brace = line.find("} "); brace != std::string_view::npos)
    return std::string(line.substr(brace + 2));
  if (const std::size_t bracket = line.find("] "); bracket != std::string_view::npos)
    return std::string(line.substr(bracket + 2));
  return std::string(line);
}

// Takes a line before the reply's end: how the reading ends there, or nothing to read on.
std::optional<ListingRead> Take(std::string_view line, EntryGatherer& gatherer,
                                std::size_t& budget) {
  if (line.starts_with("ACK "))
    return ListingRead{ListingEnd::kRefused, LineReader::Status::kLine,
                       core::Error{AckText(line), AckKind(AckCode(line))}};
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return ListingRead{ListingEnd::kGarbled};
  const std::string_view key = line.substr(0, colon);
  const std::string_view value = line.substr(colon + 2);
  if (key.size() + value.size() > budget) return ListingRead{ListingEnd::kTooLarge};
  budget -= key.size() + value.size();
  gatherer.Pair(key, value);
  return std::nullopt;
}

}  // namespace

ListingRead ReadListing(LineReader& reader, EntryGatherer& gatherer, std::size_t budget) {
  std::string_view line;
  for (;;) {
    const LineReader::Status status = reader.Next(line);
    if (status == LineReader::Status::kTooLong) return {ListingEnd::kTooLong, status};
    if (status != LineReader::Status::kLine) return {ListingEnd::kLost, status};
    if (line == "OK") {
      gatherer.End();
      return {reader.Leftover() ? ListingEnd::kGarbled : ListingEnd::kComplete};
    }
    if (std::optional<ListingRead> end = Take(line, gatherer, budget)) return *end;
  }
}

}  // namespace mpd
