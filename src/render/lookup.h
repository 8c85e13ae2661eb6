#pragma once

// Finding the cover of a song: the cache first, then the picture embedded in the song file
// (an MP3's first ID3v2 attached picture, a FLAC's front cover), then Last.fm when the
// configuration turns it on, and at last the default picture. What the file or Last.fm gave
// is cached under the song's artist and album, so the album's other songs find it at once.
// When the music directory is not on this machine (a remote server), the server itself is
// asked for the picture in the song file's place (server_picture.h).
//
// Runs on the renderer's task, one lookup at a time; the answers it needs from the server go
// through the shared connection, its messages through the notification service. A stop on
// the lookup's stop token makes the server's pictures and Last.fm give up (the renderer is
// going away).

#include <stop_token>
#include <string>
#include <string_view>

namespace render {

// The picture file to show for the song at library path `path`: a cache file, the default
// picture (DEFAULT_IMAGE_PATH), or empty text when the server has nothing for the path (a
// stream). Tells the user where a new picture came from ("Extracted Image Successfully",
// "Image From LastFM", "Falling Back to Default Image.").
std::string GetImagePath(std::string_view path, std::stop_token stop = {});

// `imagePath` when the song file `uri` held a picture, now written there; otherwise the
// default picture is copied there (so the album is not looked up again) and its path
// returned. Only names ending exactly in ".mp3" or ".flac" are read.
std::string ExtractImageFromFile(const std::string& uri, const std::string& imagePath);

// `imagePath` after writing the MP3's first attached picture (of any type) there; empty text
// when there is none or it cannot be written.
std::string GetMp3Image(const std::string& songPath, const std::string& imagePath);

// `imagePath` after writing the FLAC's first front-cover picture there; empty text when there
// is none or it cannot be written.
std::string GetFlacImage(const std::string& songPath, const std::string& imagePath);

}  // namespace render
