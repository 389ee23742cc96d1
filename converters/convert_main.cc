/*
 * Runs one converter command. Info options are answered first, and anything but exactly one
 * picture name prints the usage. A folder, or a PNG name that resolves to the picture, is refused
 * before the reader runs. Any exception becomes one line on standard error and status 1; bad_alloc
 * is caught first so it gets a fixed message.
 */
#include "converters/convert_main.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "common/file_identity.h"
#include "common/folder.h"

namespace converters {

int ConvertMain(int argc, char** argv, const char* program, const plm::ProgramText& text,
                PictureReader read) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, text)) return *status;
  if (argc != 2) {
    std::fwrite(text.usage.data(), 1, text.usage.size(), stderr);
    return 1;
  }
  const std::string name = argv[1];
  try {
    // A folder opens as a file would and fails at its first read.
    if (files::IsFolder(name)) throw picture::PictureError("Cannot read a folder as a file.");
    const std::string png = picture::PngName(name);
    // This runs before read(name), so a symbolic or hard link from the PNG name to the picture is
    // refused before anything is read or written.
    if (files::SameFile(png, name)) {
      throw picture::PictureError("The PNG would replace the picture itself.");
    }
    picture::WritePng(png, read(name));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s: Out of memory.\n", program, name.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", program, name.c_str(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace converters
