// Reading PNG files into the form WritePng takes: an indexed
// picture keeps its indices and colour table, any other becomes RGB.
#pragma once

#include <string>

#include "picture/png_picture.h"

namespace picture {

// Reads the PNG file `name`. A palette picture (colour type 3) gives its
// indices (one byte a pixel at any bit depth), its PLTE entries and, as
// `transparent`, the first index its tRNS chunk makes fully transparent.
// Grey and truecolour pictures give RGB at 8 bits a channel, alpha dropped.
// Throws PictureError with a one-line message for a file that cannot be
// read or is no sound PNG.
PngPicture ReadPng(const std::string& name);

}  // namespace picture
