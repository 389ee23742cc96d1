// The fixture of the command handler tests: compiles a script body after
// the header in a fresh folder, in this process, and gives back what a
// reader of the result looks at: the diagnostics, the other messages and
// the data records as plmdump lists them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plmtest {

using Lines = std::vector<std::string>;

// The messages of the argument helpers that the handler tables meet most.
inline const std::string kMissing = "パラメータがありません。";
inline const std::string kSurplus = "パラメータが多すぎます。";

struct Compiled {
  int errors = 0;  // the count Execute returned
  // Each diagnostic as "LINE:COLUMN: message" (column in bytes from 0;
  // line 1 is the header, so the body starts at line 2), a warning with
  // "warning: " before its message.
  std::vector<std::string> diagnostics;
  // The other messages, in order, without the fixed progress lines
  // ("Reading ...", "Read SMF ...", "Pelmor WRD mode.", "コンパイル終了").
  std::vector<std::string> messages;
  // The data block as plmdump lists it, one record a line, without the
  // start-up records of the header; the end record is the last line.
  std::vector<std::string> records;
  // The bytes the writer counted against its bound on the data.
  uint64_t databytes = 0;
};

// One row of a handler's table: a script body, the data records it writes
// (the end record left out) and its diagnostics ("LINE:COLUMN: message").
struct Case {
  std::string body;
  Lines records;
  Lines diagnostics;
};

class HandlerTest : public testing::Test {
 protected:
  HandlerTest();
  ~HandlerTest() override;

  // Compiles "PelmorWRD(2);\n" followed by `body` as a.epl (without a
  // song) into a.plm, in the test's folder.
  Compiled Compile(std::string_view body, bool debug = false);

  // The compilations after this call have `bytes` as the bound on their
  // data in place of the one the script's size gives.
  void SetDataLimit(uint64_t bytes) { datalimit_ = bytes; }
  // Whether `records` is filled (a listing of millions of records is slow).
  void SetListing(bool on) { listing_ = on; }
  // Whether BMP and GIF pictures are converted (Compiler::convertpictures).
  void SetConvertPictures(bool on) { convertpictures_ = on; }

  // Compiles each case and expects its records and diagnostics.
  void Run(const std::vector<Case>& cases);

  // The test's folder; pictures may be put there for the scripts.
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  uint64_t datalimit_ = 0;  // 0: the compiler's own
  bool listing_ = true;
  bool convertpictures_ = true;
};

// Expects `c` to have compiled without a diagnostic.
void ExpectClean(const Compiled& c, std::string_view body);

}  // namespace plmtest
