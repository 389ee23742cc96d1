// plmdump FILE: lists a PLM event file as text (format in listing.h).
// Damaged input gives one line on stderr and exit status 1. --help, -h and
// --version are answered as in every program of the tool chain.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/program_text.h"
#include "common/version.h"
#include "plmc/writer/plm_format.h"
#include "tools/plmdump/listing.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "plmdump (PLM show tool chain) " PLM_VERSION "\n",
    .usage = "usage: plmdump FILE\n",
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// True when the bytes read so far can still be the start of a PLM file.
bool CanBePlm(const std::vector<uint8_t>& bytes) {
  size_t n = std::min(bytes.size(), plm::kMagic.size());
  return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                    plm::kMagic.begin());
}

// Reads the whole file; on failure returns false with the reason. Reading
// stops early when the start is no PLM file, so that a device that never
// ends (/dev/zero) is refused instead of filling the memory.
bool ReadFile(const char* name, std::vector<uint8_t>& bytes, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, "rb"));
  if (!f) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  uint8_t chunk[1 << 16];
  size_t n;
  while (CanBePlm(bytes) && (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(f.get())) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  if (argc != 2) {
    std::cerr << kText.usage;
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = false;
  try {
    ok = ReadFile(argv[1], bytes, error) && plm::dump::ListPlm(bytes, std::cout, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the file";
  }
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
