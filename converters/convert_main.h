// The command line shared by bmp2png and gif2png: one picture name; the PNG
// is written beside it. Nothing is printed on success; a failure prints one
// line on standard error and returns 1. --help, -h and --version are
// answered with the program's text.
#pragma once

#include <string>

#include "common/program_text.h"
#include "picture/png_picture.h"

namespace converters {

using PictureReader = picture::PngPicture (*)(const std::string& name);

// `program` names the program in messages; `text.usage` is also what a
// wrong number of arguments prints, on standard error.
int ConvertMain(int argc, char** argv, const char* program, const plm::ProgramText& text,
                PictureReader read);

}  // namespace converters
