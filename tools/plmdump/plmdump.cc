// plmdump FILE: lists a PLM event file as text (format in listing.h).
// Damaged input gives one line on stderr and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/plmdump/listing.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the whole file; on failure returns false with the reason.
bool ReadFile(const char* name, std::vector<uint8_t>& bytes, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, "rb"));
  if (!f) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(f.get())) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: plmdump FILE\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = ReadFile(argv[1], bytes, error) && plm::dump::ListPlm(bytes, std::cout, error);
  std::cout.flush();
  if (ok && !std::cout) {
    ok = false;
    error = "cannot write the listing";
  }
  if (!ok) {
    std::cerr << "plmdump: " << argv[1] << ": " << error << '\n';
    return 1;
  }
  return 0;
}
