/*
 * Adds each pair to the entry being gathered and hands that entry to the sink when the next entry
 * key arrives, dropping pairs that belong to unwanted directory or playlist entries.
 */
#include "mpd/entry_gatherer.h"

namespace mpd {

void EntryGatherer::Pair(std::string_view key, std::string_view value) {
  if (playlists_) {
    if (key == "file" || key == "directory" || key == "playlist") {
      HandOver();
      skipping_ = key != "playlist";
    }
    if (!skipping_) entry_.Add(key, value);
    return;
  }
  if (key == "file" || (withDirectories_ && key == "directory")) {
    listing_ = true;
    skipping_ = false;
    HandOver();
  } else if ((key == "directory" || key == "playlist") && (listing_ || !started_)) {
    listing_ = true;
    skipping_ = true;
  }
  if (!skipping_) {
    started_ = true;
    entry_.Add(key, value);
  }
}

void EntryGatherer::HandOver() {
  if (!entry_.Empty()) {
    ++handed_;
    sink_(entry_);
  }
  entry_.Clear();
}

}  // namespace mpd
