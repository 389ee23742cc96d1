// A FILE owned by a std::unique_ptr, closed when its owner goes. A close
// there cannot report an error: a writer that must know whether its data
// reached the file closes it itself, with std::fclose(file.release()).
#pragma once

#include <cstdio>
#include <memory>

namespace files {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace files
