#pragma once

// Everything start-up learns from the library's listing, made in one pass as the songs
// stream in: the directory tree, the artist index and, from it, the autocomplete word list.
// They hold one copy of each text between them: a song's title and file name, an artist's
// or an album's name, a directory's name are kept once, in large blocks, and every structure
// views them there. A listing of 100,000 songs is never held whole.
//
// Filled on one thread (Add, then Finish: a LibraryFiler), then only read, after that thread
// is joined, until a library listed anew takes its place (see main/library_refresh.h).

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "client/artist_tree.h"
#include "client/files.h"
#include "client/text_store.h"
#include "mpd/attributes.h"

namespace client {

class Library {
 public:
  Library();
  // A finished library made of parts read back from disk: the texts of `root`'s tree are
  // views of `text`. Its artist index is kept apart by the caller.
  Library(TextStore text, std::unique_ptr<FileNode> root, std::size_t songs);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Files one song of the listing (its "file", "Title", "Artist", "Album", "Track" and "Disc";
  // a repeated tag counts with its last value), in listing order.
  void Add(const mpd::Attributes& song);

  // Settles the index (see ArtistTreeBuilder::Finish) and lets go of what only building
  // needed. No Add after it.
  void Finish();

  // The root of the directory tree, which owns every node.
  FileNode& Root() { return *root_; }
  const FileNode& Root() const { return *root_; }

  // The artist index, until GenerateArtistTree takes it.
  ArtistTree& Artists() { return artists_; }
  const ArtistTree& Artists() const { return artists_; }

  // The songs filed so far.
  std::size_t Songs() const { return songs_; }

 private:
  struct Building;

  TextStore text_;  // first: the texts outlive every view of them
  std::unique_ptr<FileNode> root_;
  ArtistTree artists_;
  std::size_t songs_ = 0;
  std::unique_ptr<Building> building_;  // null once finished
};

// The library of a whole listing read beforehand, finished: for tests and benchmarks, and
// for callers that hold a listing anyway.
std::unique_ptr<Library> GenerateDirectoryTree(const mpd::Reply& listing);

// The library's artist index, which the library no longer holds; its texts stay with the
// library, which must outlive the index.
ArtistTree TakeArtistTree(Library& library);

// Replaces ARTIST_TREE with the library's artist index (TakeArtistTree) and returns it.
const ArtistTree& GenerateArtistTree(Library& library);

}  // namespace client
