#pragma once

// Reads the reply to a long list (the library, the queue) line by line from a LineReader,
// past libmpdclient, and splits it into entries as it comes.
//
// Runs on the thread that holds the connection's lock; the gatherer's sink runs on it too.

#include <cstddef>

#include "core/error.h"
#include "mpd/entry_gatherer.h"
#include "mpd/line_reader.h"

namespace mpd {

// How reading the reply ended.
enum class ListingEnd {
  kComplete,  // "OK", and nothing after it
  kRefused,   // an ACK: the connection stays in step
  kGarbled,   // a line that is no "key: value", or more after the "OK"
  kTooLarge,  // the reply outgrew the budget; the rest was not read
  kTooLong,   // a line longer than the client takes: the rest cannot be read
  kLost,      // the socket failed, closed or timed out (LineReader's status tells which)
};

struct ListingRead {
  ListingEnd end = ListingEnd::kComplete;
  LineReader::Status status = LineReader::Status::kLine;  // the reader's last status
  core::Error refusal{};                                  // kRefused: the server's text
};

// Reads one reply from `reader` into `gatherer`, counting keys and values against
// `budget`. The last entry is handed over once the "OK" has come; on any other end the
// entry being read stays in the gatherer.
ListingRead ReadListing(LineReader& reader, EntryGatherer& gatherer, std::size_t budget);

}  // namespace mpd
