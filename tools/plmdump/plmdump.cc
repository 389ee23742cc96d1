// plmdump FILE: lists a PLM event file as text (format in listing.h).
// Damaged input gives one line on stderr and exit status 1. --help, -h and
// --version are answered as in every program of the tool chain.
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/program_text.h"
#include "common/version.h"
#include "tools/plmdump/listing.h"
#include "plm/format/reader.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "plmdump (PLM show tool chain) " PLM_VERSION "\n",
    .usage = "usage: plmdump FILE\n",
};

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
    ok = plm::file::ReadFileBytes(argv[1], bytes, error) &&
         plm::dump::ListPlm(bytes, std::cout, error);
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
