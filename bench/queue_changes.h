#pragma once

// bench/compare's row for a long queue that another client keeps changing: a 50,000-song
// queue changed every 100 ms (a song added at the end or inside, one deleted, one moved), and
// each client beside it in a pseudo-terminal for the whole run. Figures: the client's CPU
// share over the run; its key to frame while the changes go on; and how long after the last
// change the screen shows the server's queue (every change shown: the last one counts them
// all, since each frame shows the queue as the server has it).
//
// Key to frame: for nalvo, from the down or up key until the frame whose selection moved
// (its table's cells, read off the emulated screen); for the peers, whose screens differ, until
// their first output after the key, typed right after a quiet moment. Every other key comes
// with a change (the screen busy with it: the worst moment), the others at a random moment
// between two changes; each kind has its own figures.
//
// One thread; the server and the clients are its own.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChangedClient {
  std::string name;
  std::filesystem::path program;
  bool nalvo = false;
};

void QueueUnderChanges(const std::vector<ChangedClient>& clients, std::chrono::seconds duration);

}  // namespace bench
