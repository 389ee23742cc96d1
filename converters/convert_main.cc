#include "converters/convert_main.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "common/folder.h"

namespace converters {

namespace {

// Whether the names lead to one file: the same name, or two names (links,
// symbolic links, other spellings) of the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa;
  struct stat sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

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
    if (files::IsFolder(name)) throw ConvertError("Cannot read a folder as a file.");
    const std::string png = PngName(name);
    if (SameFile(png, name)) throw ConvertError("The PNG would replace the picture itself.");
    WritePng(png, read(name));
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
