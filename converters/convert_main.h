// The command line shared by bmp2png and gif2png: one picture name; the PNG
// is written beside it. Nothing is printed on success; a failure prints one
// line on standard error and returns 1.
#pragma once

#include <string>

#include "converters/png_picture.h"

namespace converters {

using PictureReader = PngPicture (*)(const std::string& name);

int ConvertMain(int argc, char** argv, const char* program, PictureReader read);

}  // namespace converters
