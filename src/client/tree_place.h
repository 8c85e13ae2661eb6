#pragma once

// Where the browser stands in the directory tree, held by names rather than by nodes, so
// that it can be found again in the tree of a library listed anew: the folder shown, and
// the entry selected in it.
//
// Pure functions over the trees they are given; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client/files.h"

namespace client {

struct TreePlace {
  // One entry on the way: its name, and its row among its siblings.
  struct Step {
    std::string name;
    std::size_t row = 0;
  };
  // From below the root down to the shown folder; empty when the root is shown.
  std::vector<Step> folders;
  // The selected entry of the shown folder; none when the selection names none.
  std::optional<Step> selected;
};

// The place of folder `shown` (a directory of some tree) with its child at `selectedRow`
// selected; a row past its children selects nothing.
TreePlace PlaceOf(const FileNode& shown, std::optional<std::size_t> selectedRow);

// A place found in another tree: the folder to show, and the row to select there.
struct FoundPlace {
  FileNode* folder = nullptr;
  std::size_t row = 0;
};

// Where `place` stands in the tree below `root`: the deepest folder of its way that is still
// a folder there (the root at least). The row is that of the same entry where it is still
// there; else the row where the missing entry stood (the selected one, or the folder of the
// way that is gone), so that what followed it takes its place; never past the last row.
FoundPlace FindPlace(FileNode& root, const TreePlace& place);

}  // namespace client
