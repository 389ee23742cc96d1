/*
 * Compiles a script body in process and collects what the compilation produced: messages,
 * diagnostics as "line:point: text", the error count, the data size and the data records listed
 * from the written file. Compile writes the body after a header line into a temporary folder that
 * each fixture makes and removes. It builds a CapturingCompiler with standard output silenced
 * during construction, runs it and closes the output. The listing then drops the records that come
 * before the body's statements. Run checks each case's records, minus the final end record, and
 * its diagnostics.
 */
#include "plmc/commands/testing/handler_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "plmc/driver/compile.h"
#include "tools/plmdump/listing.h"

namespace plmtest {
namespace {

namespace fs = std::filesystem;

// The data records the header writes before any statement of the body.
constexpr int kStartUpRecords = 5;

class CapturingCompiler : public Compiler {
 public:
  CapturingCompiler(const char* in, const char* out, const char* smf, bool db,
                    Compiled& result)
      : Compiler(in, out, smf, db), result_(result) {}
  using Compiler::DisplayMessage;
  void DisplayMessage(const char* s) override {
    std::string_view text = s;
    // Messages that begin with these fixed texts appear in every compilation, so they are dropped
    // and only command-specific messages are compared.
    for (std::string_view fixed : {"Reading ", "Read SMF ", "Pelmor WRD mode.",
                                   "コンパイル終了"}) {
      if (text.substr(0, fixed.size()) == fixed) return;
    }
    result_.messages.emplace_back(text);
  }
  void ErrorReport(const Error& err) override {
    // Only warnings get a kind tag; errors carry just the position and text.
    std::string kind = err.type == Error::warnning ? "warning: " : "";
    result_.diagnostics.push_back(std::to_string(err.lineno) + ":" +
                                  std::to_string(err.point) + ": " + kind + err.msg);
  }

 private:
  Compiled& result_;
};

std::vector<std::string> DataRecords(const fs::path& plm) {
  std::ifstream f(plm, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(plm::dump::ListPlm(bytes, out, error)) << error;
  std::istringstream in(out.str());
  std::vector<std::string> records;
  // The listing's "-- data block" line sets skip to 5, so the header's records are passed over and
  // every later line is kept; with seven lines after it, the first five are dropped and the last
  // two kept.
  int skip = -1;  // not yet in the data block
  for (std::string line; std::getline(in, line);) {
    if (line == "-- data block") {
      skip = kStartUpRecords;
    } else if (skip > 0) {
      --skip;
    } else if (skip == 0) {
      records.push_back(line);
    }
  }
  return records;
}

}  // namespace

HandlerTest::HandlerTest() {
  std::string templ = (fs::temp_directory_path() / "plmchandler.XXXXXX").string();
  dir_ = mkdtemp(templ.data());
}

HandlerTest::~HandlerTest() { fs::remove_all(dir_); }

Compiled HandlerTest::Compile(std::string_view body, bool debug) {
  std::ofstream(dir_ / "a.epl", std::ios::binary) << "PelmorWRD(2);\n" << body;
  Compiled result;
  {
    // The constructor prints its reading lines before the capture is in
    // place; they go nowhere.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    close(devnull);
    // Flushes anything still buffered for /dev/null before the saved descriptor returns, so it
    // never reaches the real output.
    auto restore = [saved] {
      std::fflush(stdout);
      dup2(saved, STDOUT_FILENO);
      close(saved);
    };
    std::unique_ptr<CapturingCompiler> made;
    try {
      made = std::make_unique<CapturingCompiler>((dir_ / "a.epl").c_str(), (dir_ / "a.plm").c_str(),
                        (dir_ / "a.mid").c_str(), debug, result);
    } catch (...) {
      restore();
      throw;
    }
    restore();
    CapturingCompiler& c = *made;
    // A limit of 0 leaves the output's own bound on the data in place.
    if (datalimit_ != 0) c.output->SetDataLimit(datalimit_);
    c.convertpictures = convertpictures_;
    result.errors = c.Execute();
    result.databytes = c.output->DataBytes();
    EXPECT_TRUE(c.CloseOutput());
  }
  if (listing_) result.records = DataRecords(dir_ / "a.plm");
  return result;
}

void HandlerTest::Run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Compiled r = Compile(c.body);
    ASSERT_FALSE(r.records.empty()) << c.body;
    r.records.pop_back();  // the end record
    EXPECT_EQ(r.records, c.records) << c.body;
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.body;
  }
}

void ExpectClean(const Compiled& c, std::string_view body) {
  EXPECT_EQ(c.errors, 0) << body;
  // The streamed front() is evaluated only when the expectation fails, that is, when diagnostics
  // is not empty.
  EXPECT_TRUE(c.diagnostics.empty()) << body << "\n" << c.diagnostics.front();
}

}  // namespace plmtest
