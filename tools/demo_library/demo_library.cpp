/*
 * Builds a fixed catalogue of demo songs and writes each one below a music directory as a FLAC
 * tone, tagged with Vorbis comments through TagLib and, where its album names a cover, carrying
 * that picture as the front cover. Songs() builds the list once, and both DemoSongs and
 * WriteDemoLibrary read it. For each song in list order, WriteDemoLibrary creates the folders and
 * has WriteToneFlac write the audio; Tag then reopens that same file to add the tags and the
 * picture, so the two steps cannot be swapped. The first failure ends the walk, and the songs
 * written before it stay on disk.
 */
#include "demo_library/demo_library.h"

#include <flacfile.h>
#include <flacpicture.h>
#include <tpropertymap.h>
#include <xiphcomment.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

namespace demo {
namespace {

// Every song has a pitch of its own, so that a change of song is heard as well as seen.
const std::vector<DemoSong>& Songs() {
  // The lambda builds the list on the first call, and the list is kept for the rest of the
  // program; a function-local static is initialised only once, even when callers arrive
  // concurrently.
  static const std::vector<DemoSong> songs = [] {
    std::vector<DemoSong> list;
    auto album = [&list](const std::string& artist, const std::string& name,
                         const std::string& date, const std::string& genre,
                         const std::string& cover,
                         std::initializer_list<std::pair<std::string, Tone>> tracks) {
      // Tracks are numbered from 1 within each album call, and the number is padded to two digits
      // in the path: the third song of "Nordlys" is stored as "<artist>/Nordlys/03 Snö.flac".
      int track = 0;
      for (const auto& [title, tone] : tracks) {
        ++track;
        char number[16];
        std::snprintf(number, sizeof number, "%02d ", track);
        list.push_back({.path = artist + "/" + name + "/" + number + title + ".flac",
                        .title = title,
                        .artist = artist,
                        .album = name,
                        .date = date,
                        .genre = genre,
                        .track = track,
                        .tone = tone,
                        .cover = cover});
      }
    };
    album("Aurélie Fontaine", "Chansons d'été", "2019", "Chanson", "cover.jpg",
          {{"Lumière du matin", {440.00, 12}},
           {"Café crème", {523.25, 10}},
           {"Où vas-tu ?", {659.25, 9}}});
    album("Aurélie Fontaine", "Émeraude", "2021", "Chanson", "",
          {{"Forêt", {293.66, 11}}, {"Rivière", {349.23, 8}}, {"Étoile filante", {392.00, 13}}});
    album("The Sine Waves 🌊", "Harmonics & Overtones", "2020", "Ambient", "",
          {{"Second Harmonic", {220.00, 10}},
           {"Fifth Above", {330.00, 9}},
           {"Major Sixth", {698.46, 8}}});
    album(
        "The Sine Waves 🌊", "Pure Tones", "2018", "Ambient", "cover.png",
        {{"Low Hum", {110.00, 14}}, {"Concert Pitch", {493.88, 10}}, {"Octave Up ↑", {880.00, 9}}});
    album("Zoë Ångström", "Nordlys", "2022", "Folk", "cover.png",
          {{"Fjord", {261.63, 12}}, {"Midnattssol", {311.13, 10}}, {"Snö", {415.30, 9}}});
    album("月光楽団", "夜の旋律", "2017", "J-Pop", "cover.jpg",
          {{"静かな海", {196.00, 11}},
           {"桜の道", {246.94, 10}},
           {"遠い星", {587.33, 9}},
           {"夜明け", {783.99, 12}}});
    return list;
  }();
  return songs;
}

// Marks the bytes as UTF-8. TagLib reads a std::string as Latin-1 by default, which would garble
// the accented, CJK and emoji names.
TagLib::String Utf8(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

// Reads the whole picture file into memory; only a failure to open it is reported as an error.
core::Result<TagLib::ByteVector> ReadPicture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return core::Fail("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

core::Result<void> Tag(const std::filesystem::path& file, const DemoSong& song) {
  TagLib::FLAC::File flac(file.c_str());
  if (!flac.isValid()) return core::Fail("not a FLAC file after writing: " + file.string());
  TagLib::PropertyMap properties;
  properties.replace("TITLE", TagLib::StringList(Utf8(song.title)));
  properties.replace("ARTIST", TagLib::StringList(Utf8(song.artist)));
  properties.replace("ALBUMARTIST", TagLib::StringList(Utf8(song.artist)));
  properties.replace("ALBUM", TagLib::StringList(Utf8(song.album)));
  properties.replace("DATE", TagLib::StringList(Utf8(song.date)));
  properties.replace("GENRE", TagLib::StringList(Utf8(song.genre)));
  // The track number is stored without padding: track 3 is tagged "3", while its path holds "03 ".
  properties.replace("TRACKNUMBER", TagLib::StringList(Utf8(std::to_string(song.track))));
  flac.xiphComment(true)->setProperties(properties);
  if (!song.cover.empty()) {
    const std::filesystem::path image = ImagesDirectory() / song.cover;
    auto bytes = ReadPicture(image);
    // Returns before save, so the file keeps its tone but gets none of the tags set above.
    if (!bytes) return std::unexpected(bytes.error());
    auto picture = std::make_unique<TagLib::FLAC::Picture>();
    // Any extension other than ".png" is declared as JPEG.
    picture->setMimeType(image.extension() == ".png" ? "image/png" : "image/jpeg");
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setData(*bytes);
    flac.addPicture(picture.release());  // the file owns its pictures
  }
  // The tags and the picture reach the file only here.
  if (!flac.save()) return core::Fail("cannot save the tags of " + file.string());
  return {};
}

}  // namespace

// A view of the static list, valid for the rest of the program.
std::span<const DemoSong> DemoSongs() {
  return Songs();
}

std::filesystem::path ImagesDirectory() {
  // Fixed at compile time by the NALVO_DEMO_IMAGES_DIR macro.
  return NALVO_DEMO_IMAGES_DIR;
}

core::Result<void> WriteDemoLibrary(const std::filesystem::path& musicDirectory) {
  for (const DemoSong& song : Songs()) {
    const std::filesystem::path file = musicDirectory / song.path;
    std::error_code ec;
    // A folder that already exists is not an error, and the error_code form reports failures
    // without throwing.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return core::Fail("cannot create " + file.parent_path().string() + ": " + ec.message());
    if (auto r = WriteToneFlac(file, song.tone); !r) return r;
    if (auto r = Tag(file, song); !r) return r;
  }
  return {};
}

}  // namespace demo
