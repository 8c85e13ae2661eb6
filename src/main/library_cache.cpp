#include "main/library_cache.h"

#include <utility>

#include "config/config.h"
#include "library_file/file_name.h"
#include "library_file/snapshot.h"

namespace app {

LibraryCache::LibraryCache(const mpd::Address& address, bool on, const std::string& cacheHome)
    // The password stays out: it names no other server, and the file is no place for it.
    : server_(address.networkType + " " + address.address) {
  const std::string folder = on ? library_file::Folder(cacheHome) : std::string();
  if (folder.empty()) return;
  path_ = folder + "/" + library_file::FileName(server_);
  writer_ = std::make_unique<library_file::Writer>();
}

LibraryCache::LibraryCache(const mpd::Address& address)
    : LibraryCache(address, config::GetBool("LIBRARY_CACHE"), config::USER_CACHE_DIR) {}

LibraryCache::~LibraryCache() = default;

std::optional<library_file::Stamp> LibraryCache::StampOf(const LibraryStats& stats) const {
  if (path_.empty() || !stats.songs || stats.updated.empty()) return std::nullopt;
  return library_file::Stamp{.server = server_, .updated = stats.updated, .songs = *stats.songs};
}

void LibraryCache::ReadAhead() {
  if (!path_.empty()) ahead_ = library_file::LoadAny(path_, server_);
}

std::optional<client::IndexedLibrary> LibraryCache::Read(const LibraryStats& stats) {
  const auto stamp = StampOf(stats);
  auto ahead = std::exchange(ahead_, std::nullopt);
  if (!stamp) return std::nullopt;
  if (ahead) {
    // A file that failed its checks then would fail them now.
    if (!*ahead || (*ahead)->stamp.updated != stamp->updated ||
        (*ahead)->stamp.songs != stamp->songs)
      return std::nullopt;
    return std::move((*ahead)->library);
  }
  // Whatever is wrong with the file, the library is listed as if there were none.
  auto library = library_file::Load(path_, *stamp);
  if (!library) return std::nullopt;
  return std::move(*library);
}

void LibraryCache::Keep(const client::LibraryView& library, const LibraryStats& stats) {
  const auto stamp = StampOf(stats);
  if (!stamp || library.library == nullptr) return;
  auto file = library_file::Snapshot(library, *stamp);
  if (file) writer_->Put(path_, std::move(*file));
}

void LibraryCache::Flush() {
  if (writer_) writer_->Flush();
}

}  // namespace app
