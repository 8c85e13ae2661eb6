#pragma once

// The soak benchmark's other client: a seeded random mix of the changes a user makes from
// another client (songs added, deleted and moved, the modes and the volume set, play, pause,
// next), each one command line, keeping the queue's length within bounds.

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "soak_state.h"

namespace bench {

class ChangeMaker {
 public:
  // `library`: the URIs songs are added from.
  ChangeMaker(unsigned seed, std::vector<std::string> library, std::size_t minQueue,
              std::size_t maxQueue);

  struct Change {
    std::string kind;  // "add", "delete", ... for the counts
    std::string command;
  };
  // The next change to a server in state `now`.
  Change Next(const ServerState& now);

  // A random whole number in [low, high].
  int Between(int low, int high);

 private:
  std::string Position(std::size_t queueLength);

  std::mt19937 random_;
  std::vector<std::string> library_;
  std::size_t minQueue_;
  std::size_t maxQueue_;
};

}  // namespace bench
