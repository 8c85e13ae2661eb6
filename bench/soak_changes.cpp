/*
 * Draws random changes to a music server's queue and playback. Each call to Next picks a kind of
 * change by weight from a fixed table, then overrides that pick to keep the queue's length between
 * the two bounds. It then builds one command line, whose arguments come from the given server
 * state and the seeded generator. All draws come from the one generator, so a run repeats given
 * the same seed, library and sequence of states.
 */
#include "soak_changes.h"

#include <array>
#include <utility>

namespace bench {

namespace {

// The kinds of change and how often each comes, in parts of the whole.
enum class Kind {
  kAdd,
  kDelete,
  kMove,
  kRandom,
  kRepeat,
  kSingle,
  kConsume,
  kVolume,
  kPlay,
  kPause,
  kNext
};
// The weights add up to 100, so each weight is that kind's percentage of the changes.
constexpr std::array<std::pair<Kind, int>, 11> kMix = {{{Kind::kAdd, 16},
                                                        {Kind::kDelete, 14},
                                                        {Kind::kMove, 16},
                                                        {Kind::kRandom, 6},
                                                        {Kind::kRepeat, 6},
                                                        {Kind::kSingle, 5},
                                                        {Kind::kConsume, 4},
                                                        {Kind::kVolume, 10},
                                                        {Kind::kPlay, 8},
                                                        {Kind::kPause, 8},
                                                        {Kind::kNext, 7}}};

// Wraps text in double quotes and puts a backslash before each quote or backslash inside it, so
// a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Any flag other than "1", an empty one included, flips to "1".
std::string Flipped(const std::string& flag) {
  return flag == "1" ? "0" : "1";
}

}  // namespace

ChangeMaker::ChangeMaker(unsigned seed, std::vector<std::string> library, std::size_t minQueue,
                         std::size_t maxQueue)
    : random_(seed), library_(std::move(library)), minQueue_(minQueue), maxQueue_(maxQueue) {}

int ChangeMaker::Between(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

std::string ChangeMaker::Position(std::size_t queueLength) {
  return std::to_string(Between(0, static_cast<int>(queueLength) - 1));
}

ChangeMaker::Change ChangeMaker::Next(const ServerState& now) {
  const std::size_t length = now.queue.size();
  int total = 0;
  for (const auto& [kind, parts] : kMix) total += parts;
  // An example of the walk below: pick 35 passes kAdd (35-16=19), passes kDelete (19-14=5), and
  // stops at kMove because 5<16.
  int pick = Between(0, total - 1);
  Kind kind = kMix.front().first;
  for (const auto& [k, parts] : kMix) {
    if (pick < parts) {
      kind = k;
      break;
    }
    pick -= parts;
  }
  // The queue's bounds come first: a short queue grows, a long one shrinks; an empty one
  // has nothing to move or play.
  if (length < minQueue_) kind = Kind::kAdd;
  if (length > maxQueue_) kind = Kind::kDelete;

  // A song is drawn on every call, even when the change is not an add.
  const std::string& song =
      library_[static_cast<std::size_t>(Between(0, static_cast<int>(library_.size()) - 1))];
  switch (kind) {
    case Kind::kAdd:
      // At the end or somewhere inside.
      if (length == 0 || Between(0, 1) == 0) return {"add", "add " + Quoted(song)};
      // Position gives 0 to length-1, so an insert never lands at the end; only the plain add
      // above appends.
      return {"add", "add " + Quoted(song) + " " + Position(length)};
    case Kind::kDelete:
      return {"delete", "delete " + Position(length)};
    case Kind::kMove:
      // The two positions are drawn independently and may be equal.
      return {"move", "move " + Position(length) + " " + Position(length)};
    case Kind::kRandom:
      return {"random", "random " + Flipped(now.random)};
    case Kind::kRepeat:
      return {"repeat", "repeat " + Flipped(now.repeat)};
    case Kind::kSingle: {
      static constexpr std::array<const char*, 3> kSingle = {"0", "1", "oneshot"};
      // Unlike the other modes, single is not flipped: one of its three values is drawn regardless
      // of the current one.
      return {"single", std::string("single ") + kSingle[static_cast<std::size_t>(Between(0, 2))]};
    }
    case Kind::kConsume:
      return {"consume", "consume " + Flipped(now.consume)};
    case Kind::kVolume:
      return {"volume", "setvol " + std::to_string(Between(0, 100))};
    case Kind::kPlay:
      return {"play", "play " + Position(length)};
    case Kind::kPause:
      // Unless the server is paused, the change is "pause 1", even when it is stopped.
      return {"pause", now.state == "pause" ? "pause 0" : "pause 1"};
    case Kind::kNext:
      return {"next", "next"};
  }
  // Reached only with a kind outside the enumerators, since every case above returns.
  return {"next", "next"};
}

}  // namespace bench
