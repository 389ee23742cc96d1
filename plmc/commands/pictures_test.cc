// The picture commands, compiled in process with PNG names (nothing to
// convert), and the display tracking of what they draw. Conversion by the
// real converters is tested on the built programs (tests/).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

using PicturesTest = HandlerTest;

const std::string kUnsupported = "対応していないフォーマットです。";

TEST_F(PicturesTest, LoadPicture) {
  Run({
      {"LoadPicture(1, 2, \"title.png\");\n",
       {"0 +0 AllocateScreenWithLoad scr=1 pal=2 file=\"title.png\""}, {}},
      // A PNG name of any case is used as written.
      {"LoadPicture(1, 2, \"pics/LOGO.PNG\");\n",
       {"0 +0 AllocateScreenWithLoad scr=1 pal=2 file=\"pics/LOGO.PNG\""}, {}},
      // Other kinds, and names without an extension in their last part, are
      // refused at the statement's ")".
      {"LoadPicture(1, 2, \"title.jpg\");\n", {}, {"2:29: " + kUnsupported}},
      {"LoadPicture(1, 2, \"title\");\n", {}, {"2:25: " + kUnsupported}},
      {"LoadPicture(1, 2, \"pics.v/title\");\n", {}, {"2:32: " + kUnsupported}},
      {"LoadPicture(1, 2);\n", {}, {"2:16: パラメータがありません。"}},
      {"LoadPicture(1, \"a.png\", 2);\n", {}, {"2:15: パラメータがありません。"}},
      {"LoadPicture(1, 2, \"a.png\", 3);\n", {}, {"2:27: パラメータが多すぎます。"}},
  });
}

// Page 0 is displayed and active: the picture is loaded into the picture
// screen, copied, freed, and the area it covers is repainted.
TEST_F(PicturesTest, DrawPictureOnTheDisplayedPage) {
  Run({
      {"DrawPicture(\"logo.png\", 0, 0, 99, 49, 10, 20);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"logo.png\"",
        "0 +0 Move src=65532 dest=0 mask=255 trp=0 srcr=(0,0)-(99,49) destp=(10,20)",
        "0 +0 FreeScreen scr=65532",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(10,20)-(109,69) destp=(10,20)",
        "0 +0 StoreVRAM scr=65535 p=(10,20) p2=(10,20) p3=(100,50)"},
       {}},
      {"DrawPictureTransparent(\"logo.png\", 5, 5, 6, 6, 0, 0, 3);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=3 file=\"logo.png\"",
        "0 +0 Move src=65532 dest=0 mask=255 trp=1 srcr=(5,5)-(6,6) destp=(0,0)",
        "0 +0 FreeScreen scr=65532",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(2,2)"},
       {}},
      // The repaint's corners wrap at 65536 as the record's words do.
      {"DrawPicture(\"logo.png\", 100, 0, 0, 0, 65530, 0);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"logo.png\"",
        "0 +0 Move src=65532 dest=0 mask=255 trp=0 srcr=(100,0)-(0,0) destp=(65530,0)",
        "0 +0 FreeScreen scr=65532",
        "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(65530,0)-(65430,0) destp=(65530,0)",
        "0 +0 StoreVRAM scr=65535 p=(65530,0) p2=(65530,0) p3=(65437,1)"},
       {}},
      {"DrawPicture(\"logo.gif.txt\", 0, 0, 1, 1, 0, 0);\n", {}, {"2:44: " + kUnsupported}},
      {"DrawPicture(\"logo.png\", 0, 0, 1, 1, 0);\n", {}, {"2:37: パラメータがありません。"}},
      {"DrawPicture(\"logo.png\", 0, 0, 1, 1, 0, 0, 32768);\n",
       {}, {"2:42: 値がオーバーしています 値域 = 0.000000～32767.000000"}},
  });
}

TEST_F(PicturesTest, DrawingOnAHiddenPageWritesNoRepaint) {
  Run({
      {"ActivePage(2);\nDrawPicture(\"logo.png\", 0, 0, 9, 9, 0, 0);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"logo.png\"",
        "0 +0 Move src=65532 dest=2 mask=255 trp=0 srcr=(0,0)-(9,9) destp=(0,0)",
        "0 +0 FreeScreen scr=65532"},
       {}},
  });
}

// What was drawn before DisplayPage in the same time slot is repainted
// from the new pages, within the whole screen that DisplayPage marks.
TEST_F(PicturesTest, AnAreaInvalidatedBeforeDisplayPageIsRepaintedFromTheNewPages) {
  Run({
      {"DrawPicture(\"logo.png\", 0, 0, 9, 9, 700, 500);\nDisplayPage(1);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"logo.png\"",
        "0 +0 Move src=65532 dest=0 mask=255 trp=0 srcr=(0,0)-(9,9) destp=(700,500)",
        "0 +0 FreeScreen scr=65532",
        "0 +0 Move src=1 dest=65535 mask=255 trp=0 srcr=(0,0)-(709,509) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(710,510)"},
       {}},
  });
}

class ConversionTest : public HandlerTest {
 protected:
  // Compiles `body` with PATH set to `path` alone (the test program's own
  // folder holds no converter, so PATH decides which one runs).
  Compiled CompileWith(std::string_view body, const std::string& path) {
    const char* old = std::getenv("PATH");
    std::string saved = old != nullptr ? old : "";
    setenv("PATH", path.c_str(), 1);
    Compiled r = Compile(body);
    setenv("PATH", saved.c_str(), 1);
    return r;
  }
  // A converter `name` in folder `bin`: a shell script that keeps its
  // argument in `bin`/args and does `action`.
  void FakeConverter(const std::string& bin, const std::string& name,
                     const std::string& action) {
    std::filesystem::create_directories(dir() / bin);
    std::filesystem::path prog = dir() / bin / name;
    std::ofstream(prog) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir() / bin / "args").string()
                        << "'\n" << action << "\n";
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
  }
  std::string Args(const std::string& bin) {
    std::ifstream f(dir() / bin / "args");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

// A BMP picture needs its converter; where none can be started the
// statement fails after saying what it was about to do, and writes nothing.
TEST_F(ConversionTest, AConverterThatCannotBeStartedIsAnError) {
  Compiled r = CompileWith("LoadPicture(1, 2, \"title.bmp\");\n", (dir() / "nowhere").string());
  EXPECT_EQ(r.messages, (Lines{"Convert from BMP to PNG 'title.bmp'", "エラーが 1 個あります"}));
  EXPECT_EQ(r.diagnostics,
            (Lines{"2:29: 変換プログラム bmp2png を起動できません 'title.bmp'"}));
  EXPECT_EQ(r.records, (Lines{"0 +0 End"}));
}

// A converter that ends well but leaves no PNG file has not converted.
TEST_F(ConversionTest, AConverterThatWritesNoPngIsAnError) {
  FakeConverter("bin", "gif2png", "exit 0");
  Compiled r = CompileWith("LoadPicture(1, 2, \"t i.gif\");\n", (dir() / "bin").string());
  EXPECT_EQ(Args("bin"), "t i.gif");
  EXPECT_EQ(r.diagnostics,
            (Lines{"2:27: 't i.gif' の変換後の画像ファイル 't i.png' がありません"}));
  EXPECT_EQ(r.records, (Lines{"0 +0 End"}));
}

TEST_F(ConversionTest, AConverterThatFailsIsAnError) {
  FakeConverter("bin", "bmp2png", "exit 3");
  Compiled r = CompileWith("DrawPicture(\"a.bmp\", 0, 0, 1, 1, 0, 0);\n",
                           (dir() / "bin").string());
  EXPECT_EQ(r.diagnostics, (Lines{"2:37: 画像ファイルを変換できません 'a.bmp'"}));
  EXPECT_EQ(r.records, (Lines{"0 +0 End"}));
}

// A name that starts with "-" reaches the converter as a path, never as an
// option; the record names the PNG as the script wrote the picture.
TEST_F(ConversionTest, ANameStartingWithADashIsNoOption) {
  FakeConverter("bin", "bmp2png", ": > ./-h.png");
  Compiled r = CompileWith("LoadPicture(1, 2, \"-h.bmp\");\n", (dir() / "bin").string());
  EXPECT_EQ(Args("bin"), "./-h.bmp");
  EXPECT_EQ(r.diagnostics, Lines{});
  EXPECT_EQ(r.records, (Lines{"0 +0 AllocateScreenWithLoad scr=1 pal=2 file=\"-h.png\"",
                              "0 +0 End"}));
  std::filesystem::remove("-h.png");
}

// Without conversion (an editor's compilation) no converter runs and no
// file is written: a BMP or GIF picture that is a file gives its PNG name,
// a missing one the error its conversion would give, a folder its own.
TEST_F(ConversionTest, WithoutConversionPicturesAreOnlyLookedFor) {
  FakeConverter("bin", "bmp2png", "exit 0");
  FakeConverter("bin", "gif2png", "exit 0");
  std::ofstream(dir() / "a.bmp") << "BM";
  std::filesystem::create_directories(dir() / "pics");
  std::ofstream(dir() / "pics" / "b.gif") << "GIF89a";
  std::filesystem::create_directories(dir() / "f.bmp");
  SetConvertPictures(false);
  struct Row {
    std::string body;
    Lines records;
    Lines diagnostics;
  };
  const Row rows[] = {
      {"LoadPicture(1, 2, \"a.bmp\");\n",
       {"0 +0 AllocateScreenWithLoad scr=1 pal=2 file=\"a.png\"", "0 +0 End"}, {}},
      // Found beside the script, named as written.
      {"LoadPicture(1, 2, \"pics/b.gif\");\n",
       {"0 +0 AllocateScreenWithLoad scr=1 pal=2 file=\"pics/b.png\"", "0 +0 End"}, {}},
      {"LoadPicture(1, 2, \"gone.bmp\");\n",
       {"0 +0 End"}, {"2:28: 画像ファイルを変換できません 'gone.bmp'"}},
      {"LoadPicture(1, 2, \"f.bmp\");\n",
       {"0 +0 End"}, {"2:25: フォルダはファイルとして読めません 'f.bmp'"}},
  };
  for (const Row& row : rows) {
    Compiled r = CompileWith(row.body, (dir() / "bin").string());
    EXPECT_EQ(r.records, row.records) << row.body;
    EXPECT_EQ(r.diagnostics, row.diagnostics) << row.body;
  }
  EXPECT_FALSE(std::filesystem::exists(dir() / "bin" / "args"));  // no converter ran
  EXPECT_FALSE(std::filesystem::exists(dir() / "a.png"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "pics" / "b.png"));
}

}  // namespace
}  // namespace plmtest
