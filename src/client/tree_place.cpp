#include "client/tree_place.h"

#include <algorithm>

namespace client {
namespace {

// The row of `child` among the children of `parent`.
std::size_t RowOf(const FileNode& parent, const FileNode* child) {
  const auto children = parent.Children();
  const auto found = std::find_if(children.begin(), children.end(),
                                  [child](const auto& node) { return node.get() == child; });
  return static_cast<std::size_t>(found - children.begin());
}

// The child of `folder` named `name`, or null.
FileNode* ChildNamed(const FileNode& folder, const std::string& name) {
  for (const auto& child : folder.Children())
    if (child->Path() == name) return child.get();
  return nullptr;
}

// `step`'s own row in `folder` when its entry is there, else its old row kept in range.
std::size_t RowFor(const FileNode& folder, const TreePlace::Step& step) {
  if (const FileNode* same = ChildNamed(folder, step.name)) return RowOf(folder, same);
  const std::size_t rows = folder.Children().size();
  return rows == 0 ? 0 : std::min(step.row, rows - 1);
}

}  // namespace

TreePlace PlaceOf(const FileNode& shown, std::optional<std::size_t> selectedRow) {
  TreePlace place;
  for (const FileNode* node = &shown; node->Parent() != nullptr; node = node->Parent())
    place.folders.push_back({std::string(node->Path()), RowOf(*node->Parent(), node)});
  std::reverse(place.folders.begin(), place.folders.end());
  const auto children = shown.Children();
  if (selectedRow && *selectedRow < children.size())
    place.selected = TreePlace::Step{std::string(children[*selectedRow]->Path()), *selectedRow};
  return place;
}

FoundPlace FindPlace(FileNode& root, const TreePlace& place) {
  FileNode* folder = &root;
  for (const TreePlace::Step& step : place.folders) {
    FileNode* next = ChildNamed(*folder, step.name);
    // Gone, or no folder any more: the browser stays one level up, where it stood.
    if (next == nullptr || !next->IsDirectory()) return {folder, RowFor(*folder, step)};
    folder = next;
  }
  return {folder, place.selected ? RowFor(*folder, *place.selected) : 0};
}

}  // namespace client
