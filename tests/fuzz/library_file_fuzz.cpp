// The reader of the library's file on whatever the file holds. Each input is read twice: as
// it is, and sealed: its checksum made right and the database it names taken for the
// server's, as a file made by hand would be, so that the fuzzer reaches the checks of the
// sizes and records behind the checksum. Nothing may crash or read outside the input; a
// library read back must hold together (every song's node in the tree).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/indexed_library.h"
#include "client/library.h"
#include "library_file/checksum.h"
#include "library_file/format.h"
#include "library_file/reader.h"
#include "library_file/snapshot.h"

namespace {

using library_file::Header;
using library_file::kHeaderSize;

// The stamp the file names, where its sizes allow it to name one.
library_file::Stamp StampOf(const std::vector<std::byte>& file) {
  library_file::Stamp stamp;
  if (file.size() < kHeaderSize) return stamp;
  Header header;
  std::memcpy(&header, file.data(), sizeof header);
  stamp.songs = header.statsSongs;
  const std::size_t rest = file.size() - kHeaderSize;
  if (header.serverSize <= rest && header.updatedSize <= rest - header.serverSize) {
    const char* text = reinterpret_cast<const char*>(file.data()) + kHeaderSize;
    stamp.server.assign(text, header.serverSize);
    stamp.updated.assign(text + header.serverSize, header.updatedSize);
  }
  return stamp;
}

void Seal(std::vector<std::byte>& file) {
  if (file.size() < kHeaderSize) return;
  Header header;
  std::memcpy(&header, file.data(), sizeof header);
  header.checksum = library_file::Checksum(std::span(file).subspan(library_file::kSealedFrom));
  std::memcpy(file.data(), &header, sizeof header);
}

// Walks what was read (every song's node and texts), and writes it again: a library read
// back makes a file that reads back the same.
void Use(const client::IndexedLibrary& library, const library_file::Stamp& stamp) {
  std::size_t bytes = 0;
  for (const auto& [artist, albums] : library.artists)
    for (const auto& [album, entry] : albums)
      for (const client::Song& song : entry.Songs) bytes += song.Uri().size() + song.Title().size();
  for (std::string_view word : library.words) bytes += word.size();
  if (bytes == SIZE_MAX) std::abort();
  auto again = library_file::Snapshot(library, stamp);
  if (!again) std::abort();
  auto reread = library_file::Read(again->Bytes(), stamp);
  if (!reread || reread->words.size() != library.words.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::byte> file(size);
  if (size > 0) std::memcpy(file.data(), data, size);
  const library_file::Stamp stamp = StampOf(file);
  if (auto library = library_file::Read(file, stamp)) Use(*library, stamp);
  Seal(file);
  if (auto library = library_file::Read(file, stamp)) Use(*library, stamp);
  return 0;
}
