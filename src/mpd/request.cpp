// One command and its reply: through libmpdclient, or past it for the long lists.

#include <mpd/client.h>

#include <string>
#include <system_error>
#include <utility>

#include "mpd/connection.h"
#include "mpd/line_reader.h"
#include "mpd/listing_reader.h"
#include "mpd/reply_reader.h"

namespace mpd {
namespace {

// How the line reader lost the connection.
Loss LossOf(LineReader::Status status) {
  // Any status other than closed or timed out becomes kFailed, whose message then carries the
  // socket's errno text.
  switch (status) {
    case LineReader::Status::kClosed:
      return Loss::kClosed;
    case LineReader::Status::kTimeout:
      return Loss::kTimeout;
    default:
      return Loss::kFailed;
  }
}

}  // namespace

core::Result<Reply> Connection::Run(std::string_view name,
                                    std::initializer_list<std::string_view> args) {
  // The views are copied into owned strings before the command is run.
  Command command{std::string(name), {}};
  command.args.reserve(args.size());
  for (std::string_view arg : args) command.args.emplace_back(arg);
  return Run(command);
}

core::Result<Reply> Connection::Run(const Command& command) {
  auto fetched = Fetch(command);
  if (!fetched) return std::unexpected(fetched.error());
  // Keeps the reply and drops whether it was cut short.
  return std::move(fetched->reply);
}

core::Result<CutReply> Connection::Fetch(const Command& command,
                                         std::optional<std::chrono::milliseconds> deadline) {
  // Checked before the lock is taken, so a command that cannot be sent never touches the socket.
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  CutReply out;
  const EntrySink collect = [&out](Attributes& entry) { out.reply.push_back(std::move(entry)); };
  // The lock is held for the whole exchange, so no other request's lines can come between this
  // command and its reply.
  std::lock_guard lock(mutex_);
  auto exchanged = Exchange(command, deadline.value_or(limits_.deadline), collect);
  if (!exchanged) return std::unexpected(exchanged.error());
  // `cut` is copied only once the exchange succeeded; entries already went into out.reply as they
  // were handed over.
  out.cut = exchanged->cut;
  return out;
}

core::Result<Streamed> Connection::Stream(const Command& command, const EntrySink& sink,
                                          std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::lock_guard lock(mutex_);
  return Reopening([&] {
    // Reads through ExchangeLong rather than libmpdclient, keeping song entries, as Browse keeps
    // directories.
    return ExchangeLong(command, deadline.value_or(limits_.deadline), sink, Kept::kSongs);
  });
}

core::Result<Streamed> Connection::StreamWindow(const Command& command, const EntrySink& sink,
                                                std::size_t songs, const Command& next,
                                                std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  const Window window{songs, next};
  // A next command that cannot be sent is never asked ahead.
  const Window* ahead = CheckCommand(next) ? &window : nullptr;
  std::lock_guard lock(mutex_);
  // `ahead` is passed on every attempt, so the next window may be asked on whichever socket reads
  // this one.
  const auto exchange = [&] {
    return ExchangeLong(command, deadline.value_or(limits_.deadline), sink, Kept::kSongs, ahead);
  };
  // Asked for with the window before: its reply is on its way on this socket.
  if (conn_ && ahead_ == CommandLine(command)) return exchange();
  return Reopening(exchange);
}

core::Result<Streamed> Connection::Browse(const Command& command, const EntrySink& sink,
                                          std::optional<std::chrono::milliseconds> deadline) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::lock_guard lock(mutex_);
  return Reopening([&] {
    return ExchangeLong(command, deadline.value_or(limits_.deadline), sink, Kept::kDirectories);
  });
}

// Runs with the default deadline and collects every playlist entry; the Streamed result matters
// only for its error.
core::Result<Reply> Connection::Playlists(const Command& command) {
  if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  Reply reply;
  const EntrySink collect = [&reply](Attributes& entry) { reply.push_back(std::move(entry)); };
  std::lock_guard lock(mutex_);
  auto read =
      Reopening([&] { return ExchangeLong(command, limits_.deadline, collect, Kept::kPlaylists); });
  if (!read) return std::unexpected(read.error());
  return reply;
}

std::array<unsigned, 3> Connection::ServerVersion() {
  std::lock_guard lock(mutex_);
  // Zeros when no connection is open; SaveTakesMode reads {0, 0, 0} as a server without the
  // replace mode.
  if (!conn_) return {0, 0, 0};
  const unsigned* version = mpd_connection_get_server_version(conn_.get());
  return {version[0], version[1], version[2]};
}

core::Result<std::vector<std::string>> Connection::Idle() {
  std::lock_guard lock(mutex_);
  // A window asked ahead still has its reply coming on this socket. It must be read off first, or
  // that reply would be taken as idle's.
  if (ahead_ && !DiscardAhead()) return NotConnected();
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  if (!Send(c, {"idle", {}})) return std::unexpected(TakeError());
  std::vector<std::string> changed;
  // Collects every "changed" value until the reply ends. A null pair with an error state set means
  // the idle failed; otherwise the list, possibly empty, is complete.
  while (mpd_pair* pair = mpd_recv_pair(c)) {
    if (std::string_view(pair->name) == "changed") changed.emplace_back(pair->value);
    mpd_return_pair(c, pair);
  }
  if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) return std::unexpected(TakeError());
  return changed;
}

core::Result<Streamed> Connection::Exchange(const Command& command,
                                            std::chrono::milliseconds deadline,
                                            const EntrySink& sink) {
  return Reopening([&] { return ExchangeOnce(command, deadline, sink); });
}

core::Result<Streamed> Connection::ExchangeOnce(const Command& command,
                                                std::chrono::milliseconds deadline,
                                                const EntrySink& sink) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  // Armed before sending and disarmed after the last read, whatever the outcome; `expired` then
  // outranks every read result.
  watchdog_.Arm(mpd_connection_get_fd(c), deadline);
  EntryGatherer gatherer(sink);
  // `budget` stays at maxReplyBytes only if no pair was read, which below marks a request the
  // server never answered.
  std::size_t budget = limits_.maxReplyBytes;
  ReadEnd end = Send(c, command) ? ReadEntries(c, gatherer, budget) : ReadEnd::kFailed;
  // mpd_response_finish reads the trailing "OK"; a failure there spoils an otherwise complete
  // reply.
  if (end == ReadEnd::kComplete && !mpd_response_finish(c)) end = ReadEnd::kFailed;
  const bool expired = watchdog_.Disarm();
  if (end == ReadEnd::kComplete && !expired) return Streamed{gatherer.Handed()};
  // A line longer than libmpdclient can hold does not fail the request; what was gathered so far
  // goes to CutShort.
  if (end == ReadEnd::kFailed && !expired && LineTooLong(c)) return CutShort(gatherer);
  // Not a pair of the reply came, nor part of a line: the server did not answer at all.
  unanswered_ =
      end == ReadEnd::kFailed && !expired && budget == limits_.maxReplyBytes && HungUpUnanswered(c);
  return std::unexpected(ReadFailure(expired, end == ReadEnd::kTooLarge, deadline));
}

core::Result<Streamed> Connection::ExchangeLong(const Command& command,
                                                std::chrono::milliseconds deadline,
                                                const EntrySink& sink, Kept kept,
                                                const Window* window) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  const int fd = mpd_connection_get_fd(c);
  watchdog_.Arm(fd, deadline);
  // The reader takes over windowBytes_, the buffer a previous window left, so a window read right
  // after another reuses its pages.
  LineReader reader(fd, std::chrono::milliseconds(TimeoutMs(timeout_)), std::move(windowBytes_));
  // libmpdclient may already have read bytes past its last reply. They go into the reader first,
  // so no line is lost.
  TakeReadAhead(c, reader);
  EntryGatherer gatherer = kept == Kept::kPlaylists
                               ? EntryGatherer(sink, EntryGatherer::Playlists{})
                               : EntryGatherer(sink, kept == Kept::kDirectories);
  const std::string line = CommandLine(command);
  // ahead_ is cleared in every case. If it named this very line, the command went out with the
  // last window and is not written again.
  const bool asked = std::exchange(ahead_, std::nullopt) == line;
  const LineReader::Status sent = asked ? LineReader::Status::kLine : reader.Write(line + '\n');
  // AskAhead runs only once this command is on the wire, so a next command it sends queues behind
  // this one's reply.
  if (sent == LineReader::Status::kLine && window != nullptr) AskAhead(reader, *window);
  const ListingRead read = sent == LineReader::Status::kLine
                               ? ReadListing(reader, gatherer, limits_.maxReplyBytes)
                               : ListingRead{ListingEnd::kLost, sent};
  const bool expired = watchdog_.Disarm();
  // The buffer is kept for the next window only when a command was asked ahead and this reply was
  // read whole; otherwise it goes with the reader.
  if (ahead_ && !expired && read.end == ListingEnd::kComplete) windowBytes_ = reader.TakeBuffer();
  // A timeout or an oversized reply outranks every other way the read ended.
  if (expired || read.end == ListingEnd::kTooLarge)
    return std::unexpected(ReadFailure(expired, read.end == ListingEnd::kTooLarge, deadline));
  switch (read.end) {
    case ListingEnd::kComplete:
      return Streamed{gatherer.Handed()};
    case ListingEnd::kRefused:
      // A refusal is the server's answer and goes back as its own error, not through Lose.
      return std::unexpected(read.refusal);
    case ListingEnd::kTooLong:
      return CutShort(gatherer);
    case ListingEnd::kGarbled:
      return std::unexpected(Lose(Loss::kGarbled));
    default:
      // Any other end is a lost socket. The reader's errno gives the cause text, which
      // LostConnection uses only for kFailed.
      return std::unexpected(
          Lose(LossOf(read.status), std::generic_category().message(reader.Errno())));
  }
}

void Connection::AskAhead(LineReader& reader, const Window& window) {
  bool whole = false;
  // A failure here shows again as the reply is parsed.
  if (reader.TakeReply(kMostAhead, whole) != LineReader::Status::kLine || !whole) return;
  // Each song starts at its "file" line; a window with fewer is the list's last.
  if (reader.CountLines("file: ") != window.songs) return;
  std::string next = CommandLine(window.next);
  // One that cannot be sent is sent again, on a new socket, when it is asked for.
  if (reader.Write(next + '\n') == LineReader::Status::kLine) ahead_ = std::move(next);
}

bool Connection::DiscardAhead() {
  // ahead_ is cleared first, so even a failed discard never leaves the connection waiting on it.
  ahead_.reset();
  if (!conn_) return true;
  mpd_connection* c = conn_.get();
  const int fd = mpd_connection_get_fd(c);
  // kListingDeadline bounds this read in place of any caller's deadline.
  watchdog_.Arm(fd, kListingDeadline);
  LineReader reader(fd, std::chrono::milliseconds(TimeoutMs(timeout_)), std::move(windowBytes_));
  TakeReadAhead(c, reader);
  const EntrySink ignore = [](Attributes&) {};
  EntryGatherer gatherer(ignore);
  // Line by line: the reply may be a long one, and none of it is kept.
  const ListingRead read = ReadListing(reader, gatherer, limits_.maxReplyBytes);
  const bool expired = watchdog_.Disarm();
  // A refused reply has ended too, so the socket is back in step with the server.
  if (!expired && (read.end == ListingEnd::kComplete || read.end == ListingEnd::kRefused))
    return true;
  // Any other end leaves an unknown part of the reply unread, so the connection is dropped and
  // Idle reports it is not connected.
  Drop("the reply to a window asked ahead was lost");
  return false;
}

}  // namespace mpd
