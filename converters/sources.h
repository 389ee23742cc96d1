// Reading the pictures the converters accept into PNG-ready form.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <string>

#include "picture/png_picture.h"

namespace converters {

// A BMP of 1, 2, 4 or 8 bits per pixel (uncompressed, RLE4 or RLE8) as an
// indexed picture with the full colour table, or a 24- or 32-bit BMP as RGB.
// Throws for a file that cannot be read, is no such BMP, or is truncated.
picture::PngPicture PictureFromBmp(const std::string& name);
// The same for a BMP held in a stream (which must be able to seek).
picture::PngPicture PictureFromBmp(std::istream& in);

// The first image of a GIF87a or GIF89a file with its local or else global
// colour table, rows in display order, and the transparent index of the
// graphic control extension that precedes it. Throws like PictureFromBmp.
picture::PngPicture PictureFromGif(const std::string& name);
// The same for a GIF held in memory.
picture::PngPicture PictureFromGif(std::span<const std::uint8_t> bytes);

}  // namespace converters
