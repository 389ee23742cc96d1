// Display tracking: which pages are displayed, how drawings are collected
// into the invalid rectangle, the repaint records, and when a compilation
// repaints. The records are read back through the plmdump listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plmc/driver/compile.h"
#include "tools/plmdump/listing.h"

namespace {

namespace fs = std::filesystem;

// A compilation whose messages are dropped. Every diagnostic invalidates
// `drawn`: scripts have no drawing commands here, so a call of an unknown
// command stands in for a drawing at the statement's time.
class DrawingCompiler : public Compiler {
 public:
  using Compiler::Compiler;
  using Compiler::DisplayMessage;
  void DisplayMessage(const char*) override {}
  void ErrorReport(const Error&) override { Invalidate(drawn); }
  plm::PRect drawn{10, 20, 30, 40};
};

class DisplayTest : public testing::Test {
 protected:
  DisplayTest() {
    std::string templ = (fs::temp_directory_path() / "plmcdisp.XXXXXX").string();
    dir_ = mkdtemp(templ.data());
  }
  ~DisplayTest() override { fs::remove_all(dir_); }

  // A compilation of `script`, not yet run.
  DrawingCompiler& Make(const std::string& script) {
    std::ofstream(dir_ / "a.epl") << script;
    compiler_ = std::make_unique<DrawingCompiler>(
        (dir_ / "a.epl").c_str(), (dir_ / "a.plm").c_str(),
        (dir_ / "a.mid").c_str(), false);
    return *compiler_;
  }

  // A compilation whose header block is closed, ready for data records.
  DrawingCompiler& Ready() {
    DrawingCompiler& c = Make("");
    c.output->End();
    return c;
  }

  // The data records of the closed output, one line each, without the
  // file's framing and without the start-up records of the header command.
  std::vector<std::string> DataRecords() {
    EXPECT_TRUE(compiler_->CloseOutput());
    std::ifstream f(dir_ / "a.plm", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(plm::dump::ListPlm(bytes, out, error)) << error;
    std::istringstream in(out.str());
    std::vector<std::string> records;
    bool data = false;
    for (std::string line; std::getline(in, line);) {
      if (line == "-- data block") {
        data = true;
      } else if (data && line.find("Palette") == std::string::npos &&
                 line.find("AllocateScreen") == std::string::npos) {
        records.push_back(line);
      }
    }
    return records;
  }

  fs::path dir_;
  std::unique_ptr<DrawingCompiler> compiler_;
};

using Records = std::vector<std::string>;

TEST_F(DisplayTest, DisplayedPages) {
  struct Case {
    std::array<int, 4> displaypage;
    int page;
    bool displayed;
  };
  const Case cases[] = {
      {{0, -1, -1, -1}, 0, true},
      {{0, -1, -1, -1}, 1, false},
      {{0, -1, -1, -1}, 65533, true},  // the text screen always counts
      {{0, -1, -1, -1}, -1, true},     // an empty slot matches -1
      {{2, 5, 7, 9}, -1, false},
      {{2, 5, 7, 9}, 9, true},
      {{2, 5, 7, 9}, 0, false},
      {{2, 5, 7, 9}, 65535, false},
  };
  Compiler& c = Make("");
  for (const Case& k : cases) {
    c.displaypage = k.displaypage;
    EXPECT_EQ(c.IsDisplayPage(k.page), k.displayed)
        << k.page << " in " << k.displaypage[0] << "," << k.displaypage[1];
  }
}

TEST_F(DisplayTest, TwoDrawingsGiveOneRepaintOfTheirBoundingBox) {
  Compiler& c = Ready();
  c.Invalidate({10, 10, 20, 20});
  c.Invalidate({100, 5, 110, 8});
  c.PaintVram();
  EXPECT_EQ(DataRecords(),
            (Records{"0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(10,5)-(110,20) destp=(10,5)",
                     "0 +0 StoreVRAM scr=65535 p=(10,5) p2=(10,5) p3=(101,16)",
                     "0 +0 End"}));
}

TEST_F(DisplayTest, DisplayedPagesBottomFirstThenTheTextScreen) {
  Compiler& c = Ready();
  c.displaypage = {-1, 2, -1, 5};
  c.tw.page = 65533;
  c.Invalidate({0, 0, 639, 479});
  c.PaintVram();
  EXPECT_EQ(DataRecords(),
            (Records{"0 +0 Move src=2 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(0,0)",
                     "0 +0 Move src=5 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(0,0)",
                     "0 +0 Move src=65533 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) "
                     "destp=(0,0)",
                     "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,480)",
                     "0 +0 End"}));
}

TEST_F(DisplayTest, NothingInvalidNothingWritten) {
  Compiler& c = Ready();
  c.PaintVram();
  c.Invalidate({1, 1, 2, 2});
  c.PaintVram();
  c.PaintVram();  // the first repaint cleared the rectangle
  Records records = DataRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2], "0 +0 End");
}

TEST_F(DisplayTest, NoDisplayedPageStillPresents) {
  Compiler& c = Ready();
  c.displaypage = {-1, -1, -1, -1};
  c.Invalidate({1, 2, 3, 4});
  c.PaintVram();
  EXPECT_EQ(DataRecords(),
            (Records{"0 +0 StoreVRAM scr=65535 p=(1,2) p2=(1,2) p3=(3,3)", "0 +0 End"}));
}

// An inverted first rectangle stays as it is; its size wraps modulo 65536.
// A later one in the same slot grows it corner by corner.
TEST_F(DisplayTest, InvertedRectangles) {
  Compiler& c = Ready();
  c.Invalidate({100, 50, 10, 20});
  c.PaintVram();
  c.Invalidate({100, 50, 10, 20});
  c.Invalidate({30, 60, 40, 30});
  c.PaintVram();
  EXPECT_EQ(DataRecords(),
            (Records{"0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(100,50)-(10,20) destp=(100,50)",
                     "0 +0 StoreVRAM scr=65535 p=(100,50) p2=(100,50) p3=(65447,65507)",
                     "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(30,50)-(40,30) destp=(30,50)",
                     "0 +0 StoreVRAM scr=65535 p=(30,50) p2=(30,50) p3=(11,65517)",
                     "0 +0 End"}));
}

// What a statement time drew is repainted at that time: when the time
// moves on, before a run is closed, and once more after the last
// statement. Each unknown command stands for a drawing (see
// DrawingCompiler).
TEST_F(DisplayTest, CompilationRepaintsWhenTheTimeMovesOn) {
  DrawingCompiler& c = Make(
      "PelmorWRD(2);\n"
      "Wait(10);\n"
      "Draw();\n"   // at 10
      "Draw();\n"   // at 10 again: one repaint for both
      "Wait(5);\n"  // repaint of 10 written before the time moves to 15
      "Start();\n"
      "Wait(7);\n"
      "Draw();\n"   // at 22, the last statement
  );
  EXPECT_EQ(c.Execute(), 3);
  Records records = DataRecords();
  EXPECT_EQ(records,
            (Records{"10 +10 Move src=0 dest=65535 mask=255 trp=0 srcr=(10,20)-(30,40) destp=(10,20)",
                     "10 +0 StoreVRAM scr=65535 p=(10,20) p2=(10,20) p3=(21,21)",
                     "15 +5 Start ========================================",
                     "37 +22 Move src=0 dest=65535 mask=255 trp=0 srcr=(10,20)-(30,40) destp=(10,20)",
                     "37 +0 StoreVRAM scr=65535 p=(10,20) p2=(10,20) p3=(21,21)",
                     "37 +0 End"}));
}

TEST_F(DisplayTest, StartRepaintsBeforeItsRecord) {
  DrawingCompiler& c = Make("PelmorWRD(2);\nWait(3);\nDraw();\nStart();\n");
  c.drawn = {0, 0, 0, 0};
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(DataRecords(),
            (Records{"3 +3 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(0,0) destp=(0,0)",
                     "3 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(1,1)",
                     "3 +0 Start ========================================",
                     "3 +0 End"}));
}

}  // namespace
