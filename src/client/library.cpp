#include "client/library.h"

#include <utility>

namespace client {

struct Library::Building {
  explicit Building(Library& library) : tree(*library.root_), artists(library.artists_) {}
  DirectoryTreeBuilder tree;
  ArtistTreeBuilder artists;
};

Library::Library()
    : root_(std::make_unique<FileNode>()), building_(std::make_unique<Building>(*this)) {}

Library::Library(TextStore text, std::unique_ptr<FileNode> root, std::size_t songs)
    : text_(std::move(text)), root_(std::move(root)), songs_(songs) {}

Library::~Library() = default;

void Library::Add(const mpd::Attributes& song) {
  std::string_view file, artist, album, title, track, disc;
  song.ForEach([&](std::string_view key, std::string_view value) {
    if (key == "file")
      file = value;
    else if (key == "Artist")
      artist = value;
    else if (key == "Album")
      album = value;
    else if (key == "Title")
      title = value;
    else if (key == "Track")
      track = value;
    else if (key == "Disc")
      disc = value;
  });
  const auto keep = [this](std::string_view text) { return text_.Keep(text); };
  // The title is kept once, by the first node the song makes; its index entry and its word
  // view it through the node. A file listed twice files under its first title.
  const FileNode& node = building_->tree.Add(file, title, keep);
  building_->artists.Add(artist, album, track, disc, node, keep);
  ++songs_;
}

namespace {

// Frees the unused ends of every directory's child list.
void SettleTree(FileNode& node) {
  node.Settle();
  for (const auto& child : node.Children())
    if (child->IsDirectory()) SettleTree(*child);
}

}  // namespace

void Library::Finish() {
  if (!building_) return;
  building_->artists.Finish();
  building_.reset();
  SettleTree(*root_);
}

std::unique_ptr<Library> GenerateDirectoryTree(const mpd::Reply& listing) {
  auto library = std::make_unique<Library>();
  for (const mpd::Attributes& song : listing) library->Add(song);
  library->Finish();
  return library;
}

ArtistTree TakeArtistTree(Library& library) {
  ArtistTree artists = std::move(library.Artists());
  library.Artists().clear();
  return artists;
}

const ArtistTree& GenerateArtistTree(Library& library) {
  ARTIST_TREE = TakeArtistTree(library);
  return ARTIST_TREE;
}

}  // namespace client
