#pragma once

// Picture files made at test time: pictures too large to commit (they are large only once
// decoded), and files in formats a cover must not be taken from.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>

namespace testsupport {

// A grey PNG of `width` × `height` pixels, written row by row: a picture of 16384 × 16384
// pixels takes tens of KB of file and a second of work, never its decoded size in memory.
std::string GreyPng(int width, int height);

// A JPEG of `width` × `height` pixels in one colour.
std::string SolidJpeg(int width, int height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);

// A 2 × 2 picture as an uncompressed BMP and as a TGA.
std::string SmallBmp();
std::string SmallTga();

}  // namespace testsupport
