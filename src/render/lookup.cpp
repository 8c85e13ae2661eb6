#include "render/lookup.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "cache/cache.h"
#include "config/config.h"
#include "render/lastfm.h"
#include "render/renderer.h"
#include "render/server_picture.h"
#include "utils/paths.h"

namespace render {
namespace {

// Pictures are written for everyone to read, as the user's umask allows.
constexpr mode_t kPictureMode = 0666;

void Tell(std::string text) {
  if (NOTIFY != nullptr) NOTIFY->Send(std::move(text));
}

std::string WritePicture(const TagLib::ByteVector& data, const std::string& imagePath) {
  if (!cache::WriteFileAtomically(imagePath, std::string_view(data.data(), data.size()),
                                  kPictureMode))
    return {};
  return imagePath;
}

// The album gets the default picture, so that it is not looked up again; its path.
std::string CacheDefault(const std::string& imagePath) {
  const std::string defaultImage = config::GetString("DEFAULT_IMAGE_PATH");
  (void)cache::Copy(defaultImage, imagePath);
  return defaultImage;
}

// Whether the music directory is on this machine: it exists and can be listed. Decided once
// per lookup, so a single unreadable song file still counts as a file without a picture.
bool Readable(const std::string& musicDirectory) {
  std::error_code error;
  const std::filesystem::directory_iterator listing(musicDirectory, error);
  return !error;
}

// `imagePath` when the server sent a picture of the song, now written there; otherwise the
// default picture's path, cached under the album as for a song file without a picture. A
// server that could not be reached caches nothing, so that the album is asked for again.
std::string ExtractImageFromServer(std::string_view path, const std::string& imagePath,
                                   std::stop_token stop) {
  auto picture = FetchServerPicture(path, std::move(stop));
  if (!picture) return config::GetString("DEFAULT_IMAGE_PATH");
  if (!picture->empty() && cache::WriteFileAtomically(imagePath, *picture, kPictureMode))
    return imagePath;
  return CacheDefault(imagePath);
}

}  // namespace

std::string GetMp3Image(const std::string& songPath, const std::string& imagePath) {
  TagLib::MPEG::File file(songPath.c_str(), /*readProperties=*/false);
  if (!file.isValid() || file.ID3v2Tag() == nullptr) return {};
  for (TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameListMap()["APIC"]) {
    if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
      return WritePicture(picture->picture(), imagePath);
  }
  return {};
}

std::string GetFlacImage(const std::string& songPath, const std::string& imagePath) {
  TagLib::FLAC::File file(songPath.c_str(), /*readProperties=*/false);
  if (!file.isValid()) return {};
  for (TagLib::FLAC::Picture* picture : file.pictureList()) {
    if (picture->type() == TagLib::FLAC::Picture::FrontCover)
      return WritePicture(picture->data(), imagePath);
  }
  return {};
}

std::string ExtractImageFromFile(const std::string& uri, const std::string& imagePath) {
  std::string extracted;
  if (uri.ends_with(".mp3"))
    extracted = GetMp3Image(uri, imagePath);
  else if (uri.ends_with(".flac"))
    extracted = GetFlacImage(uri, imagePath);
  if (!extracted.empty()) return imagePath;
  return CacheDefault(imagePath);
}

std::string GetImagePath(std::string_view path, std::stop_token stop) {
  if (CONN == nullptr) return {};
  auto song = CONN->Run("lsinfo", {path});
  if (!song || song->empty()) return {};
  const std::string artist(song->front().Get("Artist"));
  const std::string album(song->front().Get("Album"));
  const std::string imagePath = cache::GenerateName(artist, album);
  if (cache::Exists(artist, album)) return imagePath;

  // A music directory not on this machine (a remote server): the server sends the picture.
  const std::string musicDirectory = utils::CheckDirectoryFmt(config::GetString("MUSIC_DIRECTORY"));
  const std::string found =
      Readable(musicDirectory) ? ExtractImageFromFile(musicDirectory + std::string(path), imagePath)
                               : ExtractImageFromServer(path, imagePath, stop);
  if (found == imagePath) {
    Tell("Extracted Image Successfully");
    return imagePath;
  }
  // Exactly "TRUE": any other spelling leaves the network alone.
  if (config::GetString("GET_COVER_ART_FROM_LAST_FM") != "TRUE") return found;
  if (getImageFromLastFM(artist, album, imagePath, std::move(stop))) {
    Tell("Image From LastFM");
    return imagePath;
  }
  Tell("Falling Back to Default Image.");
  return found;
}

}  // namespace render
