#pragma once

// What the soak benchmark compares: the server's state as one command list reads it, and
// whether nalvo's screen shows that state (the queue's first rows, the status line with the
// player's state, modes and volume, and the current song's line).

#include <optional>
#include <string>
#include <vector>

#include "support/pty_terminal.h"
#include "support/real_mpd.h"

namespace bench {

struct QueueRow {
  std::string title;
  std::string artist;
  std::string file;

  bool operator==(const QueueRow&) const = default;
};

struct ServerState {
  std::string state;     // "play", "pause", "stop"
  std::string random;    // "0", "1"
  std::string repeat;    // "0", "1"
  std::string single;    // "0", "1", "oneshot"
  std::string consume;   // "0", "1"
  std::string volume;    // "-1" when the server has no mixer
  std::string songLine;  // the current song as the status bar shows it: "Title - Artist"
  std::vector<QueueRow> queue;

  bool operator==(const ServerState&) const = default;
};

// The state in one round trip; nothing when the server is not there or refused.
std::optional<ServerState> ReadServerState(const testsupport::RealMpd& mpd);

// Where the screen shows what: the main table's first row and how many rows of it show, the
// width of its title and artist columns, and the status bar's rows.
struct ScreenLayout {
  int cols = 0;
  int rows = 0;
  int visibleRows = 0;  // found on the first frame

  int Third() const { return (cols - 17 - 4) / 3; }
  int StatusRow() const { return rows - 5; }
  int SongRow() const { return rows - 4; }
};

// The status line nalvo draws for `state`: "[ Playing Shuffle: On Repeat: Off Volume: 70
// Consume: On ]".
std::string ExpectedStatusLine(const ServerState& state);

// Where the screen differs from `state`, in words (the first difference: "row 3: ...");
// nothing when it shows it all (the queue from its first row, or pinned to its last rows).
std::optional<std::string> Difference(const testsupport::PtyTerminal& nalvo,
                                      const ScreenLayout& layout, const ServerState& state);

// Whether `a` and `b` look the same on the screen: a change to rows below the screen, for
// one, shows nothing.
bool SameOnScreen(const ServerState& a, const ServerState& b, const ScreenLayout& layout);

// The queue's title cells shown from the first row down, until an empty one.
int ShownQueueRows(const testsupport::PtyTerminal& nalvo, const ScreenLayout& layout);

bool Reconnecting(const testsupport::PtyTerminal& nalvo, const ScreenLayout& layout);

}  // namespace bench
