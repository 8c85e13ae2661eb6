#pragma once

// The one connection to the MPD server that the whole program shares.
//
// Owns the libmpdclient connection and the address it was opened with (so that it can be
// reopened after the server drops it). Any thread may call any method: one lock is held
// around each send and its receive, so a command always travels with its own reply even
// while the event loop and the cover-art task talk to the server at the same time.
// Every request has two time limits: one between reads, and one for the whole request (a
// server that trickles a line every few seconds must not hold a draw for ever); a request
// past either counts as a lost connection. A socket the server closed meanwhile (it drops
// clients that stay silent for its connection_timeout, and every client when it restarts) is
// no loss: the request opens the connection anew and goes out on the new socket, and a
// command the server hung up on before answering a byte (so it cannot have run it) is sent
// once more there (see Run). A reply may hold at most so many bytes (a reply
// that never ends must not eat all memory). A reply line too long for libmpdclient (4 KiB)
// costs only the entry it stands in: the reply is cut there, the connection opened anew.
// Destroying the connection sends "close" and closes the socket.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/command.h"
#include "mpd/dial.h"
#include "mpd/entry_gatherer.h"
#include "mpd/read_buffer.h"
#include "mpd/request_error.h"
#include "mpd/watchdog.h"

namespace mpd {

// A reply, and whether a line too long for the client cut it short: the entry that held the
// line keeps what came before it, the rest of the reply is lost, and the connection was
// opened anew.
struct CutReply {
  Reply reply;
  bool cut = false;
};

// What went to an EntrySink: how many entries, and whether a line too long cut the reply (as
// for CutReply, the cut entry came as far as it could be read).
struct Streamed {
  std::size_t entries = 0;
  bool cut = false;
};

// The commands whose replies carry a binary object, sent in chunks ("size", "binary", the
// bytes): the picture embedded in a song, and the cover file in the song's folder.
enum class BinaryCommand { kReadPicture, kAlbumArt };

class LineReader;

class Connection {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};

  // What one request may cost.
  struct Limits {
    // The whole request, from sending to the end of the reply.
    std::chrono::milliseconds deadline{10'000};
    // The reply's keys and values together; far above any real library.
    std::size_t maxReplyBytes = std::size_t{1} << 30;
  };
  // Deadline for the requests that read the whole library.
  static constexpr std::chrono::milliseconds kListingDeadline{120'000};

  // Connects, checks the greeting ("OK MPD ...") and, when the address has a password, logs
  // in with it before anything else is sent. Errors name the address and the cause (for a
  // refused password, the server's text).
  // `timeout` limits the connect and every later request; it is rounded up to whole
  // seconds (see TimeoutMs). A stop on `stop` gives the connect up at once.
  static core::Result<std::unique_ptr<Connection>> Open(
      const Address& address, std::chrono::milliseconds timeout = kDefaultTimeout,
      const std::stop_token& stop = {});

  // Wraps a libmpdclient connection made elsewhere (over a socket pair, by the fuzzing
  // harness); `address` only names it in messages, and a reconnect tries it.
  static std::unique_ptr<Connection> Adopt(ConnectionPtr conn, Address address);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends one command and reads its whole reply. Entries start at each "file", "directory"
  // or "playlist" line; "directory" and "playlist" entries are dropped with their
  // attributes, so a listing gives one Attributes per song. A reply that starts with any
  // other key (status, stats) is one entry up to its first "file" line; there "playlist" is
  // an ordinary attribute (the queue's version). An empty reply is an empty list. An ACK from the
  // server is an error whose message is the server's text (of kind kUnknownCommand when the server
  // does not know the command or has switched it off); the connection stays usable after it. A
  // transport failure (server gone, time limit passed) breaks the connection: this and later calls
  // fail until Reconnect. An argument holding a line break is refused before anything is sent.
  // A reply cut by a line that is too long is returned as far as it came.
  // Before sending, a socket the server has closed is replaced by a new one (as Reconnect
  // makes it); a command the server hangs up on while it is sent, or before a byte of its reply
  // came, is sent once more on a new socket. Never after part of a reply: the server may have
  // run it. That new socket failing too is a transport failure as above. The same holds for
  // RunList and RunEach; Stream, Browse and ReadBinary replace a closed socket before sending
  // but do not send again (a hang-up after a long list's request is how mpd refuses a reply
  // too large for its output buffer, which the listing answers by asking in parts).
  core::Result<Reply> Run(const Command& command);
  core::Result<Reply> Run(std::string_view name, std::initializer_list<std::string_view> args = {});

  // Run, telling whether the reply was cut, with a deadline of its own (Limits::deadline
  // when not given).
  core::Result<CutReply> Fetch(const Command& command,
                               std::optional<std::chrono::milliseconds> deadline = {});

  // Fetch, handing each entry to `sink` as soon as it is read instead of gathering the
  // reply: for the long lists (the library, the queue), too large to be worth holding whole
  // and read in large chunks rather than line by line (see LineReader). Entries handed over
  // before a failure stay handed over; the one being read when it happened is not.
  core::Result<Streamed> Stream(const Command& command, const EntrySink& sink,
                                std::optional<std::chrono::milliseconds> deadline = {});

  // Stream, for one window of a long list read window after window ("find ... window",
  // "playlistinfo START:END"): the reply is taken off the socket whole before any of it is
  // parsed, and when it holds `songs` songs (a whole window: the list goes on), `next` is
  // sent at once, so that the server builds the next window while this one is parsed. A
  // later StreamWindow for `next` reads the reply already on its way; any other request
  // first reads that reply and drops it. The server never holds more than the one window
  // asked ahead, so its output buffer takes it as it takes any window; a reply over
  // kMostAhead bytes is parsed as it comes, and nothing is asked ahead.
  static constexpr std::size_t kMostAhead = std::size_t{16} << 20;
  core::Result<Streamed> StreamWindow(const Command& command, const EntrySink& sink,
                                      std::size_t songs, const Command& next,
                                      std::optional<std::chrono::milliseconds> deadline = {});

  // Stream, handing over the directory entries too, each an entry of its own that starts at
  // its "directory" line (playlists are still dropped): for walking the library one folder
  // at a time ("lsinfo").
  core::Result<Streamed> Browse(const Command& command, const EntrySink& sink,
                                std::optional<std::chrono::milliseconds> deadline = {});

  // Run for a listing of stored playlists ("listplaylists"): one entry per playlist, from its
  // "playlist" line (its name) to the next, songs and directories left out.
  core::Result<Reply> Playlists(const Command& command);

  // The protocol version the server greeted with ({0, 23, 5}); zeros while not connected.
  std::array<unsigned, 3> ServerVersion();

  // The whole object that `command` gives for the song at library path `uri`, read chunk by
  // chunk as the server sends it, each request naming the offset reached, until the announced
  // size is in. Empty when the server has none (a reply without "binary", or of size 0). An
  // ACK (no such song, no cover file, a command the server does not know) is an error that
  // leaves the connection usable. An object announced larger than `maxBytes`, a size that
  // changes between chunks or a chunk past it breaks the connection off. The whole object
  // must arrive within Limits::deadline.
  core::Result<std::string> ReadBinary(BinaryCommand command, std::string_view uri,
                                       std::size_t maxBytes);

  // Whether the socket is still open: false once a transport failure (or Close) dropped it,
  // until Reconnect.
  bool Connected();
  // Why the socket was dropped, as the requests that fail meanwhile say; nothing while it is
  // open.
  std::optional<core::Error> LossReason();

  void SetLimits(const Limits& limits);

  // The time limit between reads (as given to Open) from now on.
  void SetTimeout(std::chrono::milliseconds timeout);

  // Asks the server for these tags only, now and after every reconnect ("tagtypes clear",
  // then "tagtypes enable ..."), so that long tags nobody shows (comments, lyrics) never
  // travel. A server that does not know the command keeps sending all of them.
  void LimitTags(std::vector<std::string> tags);
  // Run, with every tag the server has for the songs of the reply, whatever LimitTags set:
  // one command list lifts the limits ("tagtypes all"), sends `command` and sets them again,
  // all in one round trip, so that no other request meets the lifted limits; they are set
  // again even when the server refuses `command`. For what the user asks to see whole.
  core::Result<Reply> RunWithAllTags(const Command& command);

  // From now on every request gives up after `limit`, the one waiting now included, and no
  // connect waits at all (one waiting now gives up); called from any thread when the program
  // is on its way out (Ctrl-C), so that no server holds it.
  void Hurry(std::chrono::milliseconds limit);

  // Waits until the server reports a change ("idle") and returns what changed ("player",
  // "playlist", "mixer", ...), without a deadline (only the time limit between reads). Holds
  // the connection all the while: for a connection of its own. An empty list means the
  // server does not wait, so it does not support the command.
  core::Result<std::vector<std::string>> Idle();

  // Shuts the socket down now, from any thread: a request waiting on it (Idle) ends with an
  // error.
  void Interrupt();

  // The server dropped a whole reply as too large for its output buffer: later readers of
  // long replies go straight to reading them in parts.
  void NoteLargeRepliesDropped() { largeRepliesDropped_ = true; }
  bool LargeRepliesDropped() const { return largeRepliesDropped_; }

  // Sends all commands in one command list (one round trip) and returns one reply per
  // command, in order. If any command fails, the whole call fails (an ACK leaves the
  // connection usable, as for Run). An empty list sends nothing.
  core::Result<std::vector<Reply>> RunList(std::span<const Command> commands);

  // The most commands one list of RunEach carries: a list and its reply stay far below the
  // server's limits on both (2 MiB of commands, 8 MiB of output by default).
  static constexpr std::size_t kMaxListLength = 1'000;

  // Sends the commands in command lists (one round trip per kMaxListLength commands) and
  // returns each command's own result, in order. A refused command gets its error and the
  // commands after it still run: the server stops a list at its first refusal, so the rest
  // go again in a list of their own. A command that cannot be sent (a line break in an
  // argument) gets its error without being sent. The call as a whole fails only when the
  // connection does.
  core::Result<std::vector<core::Result<Reply>>> RunEach(std::span<const Command> commands);

  // Closes the current socket (sending "close" first while it is still in step with the
  // server) and connects again to the same address with the same time limit (and password,
  // and tag limits). A stop on `stop` (or Hurry) gives the connect up at once.
  core::Result<void> Reconnect(const std::stop_token& stop = {});

  // Sends "close" and closes the socket; later calls fail until Reconnect. Safe to call
  // more than once.
  void Close();

  const Address& address() const { return address_; }

 private:
  Connection(Address address, std::chrono::milliseconds timeout, ConnectionPtr conn);

  // The helpers below run with mutex_ held.
  // Runs `request` (an exchange on the current socket) on a socket the server has not
  // closed: one it closed is replaced first. When the request sets unanswered_ (the server
  // hung up before answering), it runs once more on a new socket.
  template <typename Request>
  auto Reopening(Request request) -> decltype(request());
  // Whether the server has closed the current socket: its end of the stream is waiting to
  // be read.
  bool ClosedByServer();
  // One command and its reply (Reopening), and the same on the current socket alone.
  core::Result<Streamed> Exchange(const Command& command, std::chrono::milliseconds deadline,
                                  const EntrySink& sink);
  core::Result<Streamed> ExchangeOnce(const Command& command, std::chrono::milliseconds deadline,
                                      const EntrySink& sink);
  // A window of a long list (StreamWindow): the songs of a whole window, and the command
  // for the next.
  struct Window {
    std::size_t songs;
    const Command& next;
  };
  // The same for a long list, read past libmpdclient in large chunks; its errors read as
  // Exchange's would. What the entries are: songs (Stream), songs and directories (Browse),
  // or stored playlists (Playlists). `window`: as StreamWindow.
  enum class Kept { kSongs, kDirectories, kPlaylists };
  core::Result<Streamed> ExchangeLong(const Command& command, std::chrono::milliseconds deadline,
                                      const EntrySink& sink, Kept kept,
                                      const Window* window = nullptr);
  // Takes the reply now in `reader` whole and, when it is a whole window, sends the next
  // window's command.
  void AskAhead(LineReader& reader, const Window& window);
  // Reads the reply to the command sent ahead, which nobody wants now, and drops it; false
  // when the socket was lost on the way (and dropped).
  bool DiscardAhead();
  // Sends `commands` as one list and reads their replies into `results` (indexed as
  // `commands`) up to the first refusal. Returns how many commands got a result, refused one
  // included; fails when the connection does. ExchangeListOnce: on the current socket alone.
  core::Result<std::size_t> ExchangeList(std::span<const Command* const> commands,
                                         std::span<core::Result<Reply>* const> results);
  core::Result<std::size_t> ExchangeListOnce(std::span<const Command* const> commands,
                                             std::span<core::Result<Reply>* const> results);
  // ReadBinary on the current socket alone.
  core::Result<std::string> ReadBinaryOnce(BinaryCommand command, const std::string& path,
                                           std::size_t maxBytes);
  // Writes `commands` as one command list; false when that failed.
  bool SendList(std::span<const Command* const> commands);
  // The error for a read that ended short: the watchdog, the size limit or the connection
  // itself; the socket is dropped unless the server only refused the command.
  core::Error ReadFailure(bool expired, bool tooLarge, std::chrono::milliseconds deadline);
  // A line too long for the client cut the reply: the entry that held it goes to the sink as
  // far as it came, and the socket, out of step with the rest of the reply, makes way for a
  // new one. Returns what went to the sink, marked cut; fails when no new socket came.
  core::Result<Streamed> CutShort(EntryGatherer& gatherer);
  // Connects again (after a cut, a hang-up or for Reconnect) and asks for the limited tags.
  // The connect gives up at a stop on `stop` or on Hurry.
  core::Result<void> Redial(const std::stop_token& stop = {});
  void SendTagLimits();
  // Sends "close" (best effort) and frees the socket.
  void SayGoodbye();
  // Turns libmpdclient's error state into an Error: clears it after an ACK, and drops the
  // socket after a transport failure (closed, timed out, garbled).
  core::Error TakeError();
  // The error for the connection lost to `loss`, which drops the socket.
  core::Error Lose(Loss loss, std::string_view cause = {});
  void Drop(const std::string& reason);
  // Puts `next` (null: none) in the current socket's place and closes the current one, in
  // step with Interrupt.
  void Replace(ConnectionPtr next);
  std::unexpected<core::Error> NotConnected() const;

  Address address_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  ConnectionPtr conn_;  // null once closed or broken: every call then fails at once
  std::string lost_;    // why conn_ is null
  Limits limits_;
  std::vector<std::string> tags_;  // empty: all tags
  std::atomic<bool> largeRepliesDropped_{false};
  // Set by an exchange that failed because the server hung up on its request unanswered.
  bool unanswered_ = false;
  // The command line StreamWindow sent ahead, whose reply has not been read yet; reset with
  // the socket.
  std::optional<std::string> ahead_;
  // The buffer the window before it was read into, kept for that reply, which takes about as
  // much; empty while nothing is asked ahead, so that a listing's windows leave nothing
  // behind once it ends.
  ReadBuffer windowBytes_;
  // Stopped by Hurry: a connect on the way gives up.
  std::stop_source hurried_;
  // Interrupt may come from any thread at any moment, also while the thread holding mutex_
  // closes the socket: both hold liveMutex_, so that a shutdown never reaches a descriptor
  // closed meanwhile, whose number may already be another socket's. Never held while
  // waiting on the server (Idle holds mutex_ all the while, which Interrupt cannot take).
  std::mutex liveMutex_;
  int liveFd_ = -1;  // conn_'s socket, or -1; guarded by liveMutex_
  // Each request disarms it before anything may close the socket (Drop, Redial): it shuts a
  // socket down only while armed, under its own lock, so never one closed or reused since.
  Watchdog watchdog_;  // after everything it may see
};

template <typename Request>
auto Connection::Reopening(Request request) -> decltype(request()) {
  if (ahead_ && !DiscardAhead()) {
    if (auto again = Redial(); !again) return std::unexpected(again.error());
  }
  if (conn_ && ClosedByServer()) {
    Lose(Loss::kClosed);
    if (auto again = Redial(); !again) return std::unexpected(again.error());
  }
  unanswered_ = false;
  auto result = request();
  if (result || !std::exchange(unanswered_, false)) return result;
  if (auto again = Redial(); !again) return std::unexpected(again.error());
  return request();
}

}  // namespace mpd
