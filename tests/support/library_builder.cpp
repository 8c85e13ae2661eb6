/*
 * Makes tagged audio files for tests by copying a silent template of the song's format and writing
 * its tags with TagLib. WriteSong picks the template by extension, copies it into place and hands
 * the copy to the tagger of that format, which turns the SongFile's fields into a property map and
 * embeds pictures read from files. A tagger that cannot read a picture returns before saving,
 * leaving the copy as the template made it, and WriteLibrary stops at the first song that fails.
 */
#include "support/library_builder.h"

#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace testsupport {
namespace {

TagLib::String Utf8(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

// Empty values are skipped rather than stored as empty tags, so a song with no title has no TITLE
// at all. replace makes a later entry win: an extraTags ("TITLE", "X") after title "Y" leaves X.
TagLib::PropertyMap Properties(const SongFile& song) {
  TagLib::PropertyMap map;
  auto put = [&map](const std::string& key, const std::string& value) {
    if (!value.empty()) map.replace(Utf8(key), TagLib::StringList(Utf8(value)));
  };
  put("TITLE", song.title);
  put("ARTIST", song.artist);
  put("ALBUM", song.album);
  if (song.track > 0) put("TRACKNUMBER", std::to_string(song.track));
  for (const auto& [key, value] : song.extraTags) put(key, value);
  return map;
}

core::Result<TagLib::ByteVector> ReadPicture(const std::string& name, std::string& mimeType) {
  // Joining an absolute path replaces the base, which is how a picture the test made elsewhere is
  // read; a plain name is looked up among the fixture images.
  const std::filesystem::path path = FixturePath("images") / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) return core::Fail("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  // Any extension other than ".png" is labelled image/jpeg.
  mimeType = path.extension() == ".png" ? "image/png" : "image/jpeg";
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

core::Result<void> TagMp3(const std::filesystem::path& file, const SongFile& song) {
  TagLib::MPEG::File mp3(file.c_str());
  if (!mp3.isValid()) return core::Fail("not an MP3: " + file.string());
  TagLib::PropertyMap properties = Properties(song);
  const auto pictures = song.AllPictures();
  // A song with neither tags nor pictures is left exactly as the template was, without even an
  // empty ID3v2 tag.
  if (properties.isEmpty() && pictures.empty()) return {};
  TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
  tag->setProperties(properties);
  for (const auto& [name, type] : pictures) {
    std::string mimeType;
    auto picture = ReadPicture(name, mimeType);
    if (!picture) return std::unexpected(picture.error());
    auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
    frame->setMimeType(mimeType);
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(type));
    frame->setPicture(*picture);
    tag->addFrame(frame.release());  // the tag owns its frames
  }
  // StripOthers removes any other tag kind the template carried, such as ID3v1 or APE, so only the
  // ID3v2 tag written here remains.
  if (!mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers))
    return core::Fail("cannot save tags of " + file.string());
  return {};
}

core::Result<void> TagFlac(const std::filesystem::path& file, const SongFile& song) {
  TagLib::FLAC::File flac(file.c_str());
  if (!flac.isValid()) return core::Fail("not a FLAC: " + file.string());
  // Unlike TagMp3 there is no early return, so a FLAC is saved even when the song lists no tags or
  // pictures.
  flac.xiphComment(true)->setProperties(Properties(song));
  for (const auto& [name, type] : song.AllPictures()) {
    std::string mimeType;
    auto bytes = ReadPicture(name, mimeType);
    if (!bytes) return std::unexpected(bytes.error());
    auto picture = std::make_unique<TagLib::FLAC::Picture>();
    picture->setMimeType(mimeType);
    picture->setType(static_cast<TagLib::FLAC::Picture::Type>(type));
    picture->setData(*bytes);
    flac.addPicture(picture.release());  // the file owns its pictures
  }
  if (!flac.save()) return core::Fail("cannot save tags of " + file.string());
  return {};
}

core::Result<void> TagOgg(const std::filesystem::path& file, const SongFile& song) {
  // Checked before the file is opened; the template has already been copied by WriteSong, so the
  // untagged copy stays behind.
  if (!song.AllPictures().empty()) return core::Fail("no pictures in Ogg songs: " + song.path);
  TagLib::Ogg::Vorbis::File ogg(file.c_str());
  if (!ogg.isValid()) return core::Fail("not an Ogg Vorbis: " + file.string());
  ogg.tag()->setProperties(Properties(song));
  if (!ogg.save()) return core::Fail("cannot save tags of " + file.string());
  return {};
}

}  // namespace

std::vector<std::pair<std::string, int>> SongFile::AllPictures() const {
  std::vector<std::pair<std::string, int>> all;
  // The cover always comes first with type 3: cover "cover.jpg" and pictures {("back.png", 4)}
  // give [("cover.jpg", 3), ("back.png", 4)].
  if (!cover.empty()) all.emplace_back(cover, 3);
  all.insert(all.end(), pictures.begin(), pictures.end());
  return all;
}

std::filesystem::path FixturePath(const std::filesystem::path& relative) {
  // An absolute argument replaces the fixture directory, a relative one is appended to it.
  return std::filesystem::path(NALVO_FIXTURES_DIR) / relative;
}

core::Result<void> WriteSong(const std::filesystem::path& musicDirectory, const SongFile& song) {
  const std::filesystem::path target = musicDirectory / song.path;
  const std::string extension = target.extension().string();
  // Checked before any directory is made or file copied, so an unknown extension leaves the music
  // directory unchanged.
  if (extension != ".mp3" && extension != ".flac" && extension != ".ogg")
    return core::Fail("no template for " + song.path);

  std::error_code ec;
  // The copy runs only if the directories were made; both steps share ec, so one message covers
  // either failure. overwrite_existing means writing the same path twice replaces the earlier
  // song.
  std::filesystem::create_directories(target.parent_path(), ec);
  if (!ec)
    std::filesystem::copy_file(FixturePath("audio/silence" + extension), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return core::Fail("cannot write " + target.string() + ": " + ec.message());

  if (extension == ".mp3") return TagMp3(target, song);
  if (extension == ".flac") return TagFlac(target, song);
  // Only ".ogg" can reach this line after the extension check.
  return TagOgg(target, song);
}

core::Result<void> WriteLibrary(const std::filesystem::path& musicDirectory,
                                const std::vector<SongFile>& songs) {
  // Songs before the failing one stay on disk; the ones after it are not attempted.
  for (const SongFile& song : songs)
    if (auto r = WriteSong(musicDirectory, song); !r) return r;
  return {};
}

}  // namespace testsupport
