// plmc with the real converters: pictures named by a script are converted
// by the built bmp2png and gif2png, found beside plmc, started without a
// shell; a conversion that fails is an error and writes no record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmptools/testing/bmp_builder.h"
#include "converters/testing/picture_files.h"
#include "picture/testing/png_decoder.h"
#include "tests/plmc_cli.h"

namespace plmtest {
namespace {

namespace fs = std::filesystem;

class PlmcPictureTest : public PlmcTest {
 protected:
  // A 4-bit BMP of 3 x 2 pixels.
  void WriteBmp(const std::string& name) const {
    bmptools::testing::WriteBytes((dir.path() / name).string(),
                                  bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
  }
  void WriteGif(const std::string& name) const {
    converters::testing::GifLayout gif;
    gif.width = 2;
    gif.height = 1;
    gif.global = {{0, 0, 0}, {255, 0, 0}};
    gif.pixels = {0, 1};
    ASSERT_TRUE(converters::testing::WriteGif((dir.path() / name).string(), gif));
  }
  bool IsPng(const std::string& name) const {
    return picture::testing::DecodePng((dir.path() / name).string()).error.empty();
  }
};

TEST_F(PlmcPictureTest, BmpAndGifAreConvertedAndNamedAsPng) {
  WriteBmp("title.bmp");
  WriteGif("LOGO.GIF");
  RunResult r = Compile(kHeader +
                        "LoadPicture(1, 1, \"title.bmp\");\n"
                        "DrawPicture(\"LOGO.GIF\", 0, 0, 1, 0, 10, 20);\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Messages(r),
            "\nPelmor WRD mode.\nConvert from BMP to PNG 'title.bmp'"
            "\nConvert from GIF to PNG 'LOGO.GIF'\nコンパイル終了\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(IsPng("title.png"));
  EXPECT_TRUE(IsPng("LOGO.png"));
  std::string dump = Dump("a.plm");
  EXPECT_NE(dump.find("AllocateScreenWithLoad scr=1 pal=1 file=\"title.png\""), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("AllocateScreenWithLoad scr=65532 pal=65535 file=\"LOGO.png\""),
            std::string::npos)
      << dump;
}

// The converter refuses a damaged picture: what it said reaches the user,
// the statement fails after the conversion line (at its closing
// parenthesis), and nothing is loaded.
TEST_F(PlmcPictureTest, AFailedConversionIsAnErrorAndWritesNoRecord) {
  dir.Write("bad.bmp", "XX this is no picture");
  RunResult r = Compile(kHeader + "LoadPicture(1, 1, \"bad.bmp\");\nWait(1);\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Messages(r),
            "\nPelmor WRD mode.\nConvert from BMP to PNG 'bad.bmp'"
            "\nError: a.epl (2): 画像ファイルを変換できません 'bad.bmp'"
            "\n->LoadPicture(1, 1, \"bad.bmp\");"
            "\n                             ^\nエラーが 1 個あります\nコンパイル終了\n");
  EXPECT_NE(r.err.find("bmp2png: bad.bmp"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.Exists("bad.png"));
  EXPECT_EQ(Dump("a.plm").find("AllocateScreenWithLoad"), std::string::npos);
}

// A name reaches the converter as one argument: blanks and shell
// characters are part of the name, and nothing in it is run.
TEST_F(PlmcPictureTest, NamesWithBlanksAndShellCharactersStayWhole) {
  WriteBmp("my title.bmp");
  WriteBmp("a;b$(touch pwned)`touch pwned2`.bmp");
  RunResult r = Compile(kHeader +
                        "LoadPicture(1, 1, \"my title.bmp\");\n"
                        "LoadPicture(2, 2, \"a;b$(touch pwned)`touch pwned2`.bmp\");\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(IsPng("my title.png"));
  EXPECT_TRUE(IsPng("a;b$(touch pwned)`touch pwned2`.png"));
  EXPECT_FALSE(dir.Exists("pwned"));
  EXPECT_FALSE(dir.Exists("pwned2"));
  std::string dump = Dump("a.plm");
  EXPECT_NE(dump.find("file=\"my title.png\""), std::string::npos) << dump;
}

// plmc finds its converters in the folder of the real program, also when
// it is run through a symbolic link from another folder, with a PATH that
// holds none of them; picture names are relative to the working folder.
TEST_F(PlmcPictureTest, ConvertersAreFoundBesidePlmcFromAnywhere) {
  WriteBmp("title.bmp");
  dir.Write("work/a.epl", kHeader + "LoadPicture(1, 1, \"../title.bmp\");\n");
  fs::create_directories(dir.path() / "links");
  fs::create_symlink(fs::absolute(PLMC_PATH), dir.path() / "links" / "plmc");
  RunResult r = RunProgram((dir.path() / "links" / "plmc").string(), {"a"},
                           dir.path() / "work", {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(IsPng("title.png"));
  EXPECT_FALSE(dir.Exists("work/title.png"));
}

// A picture that does not exist relative to the working folder is
// converted where it lies relative to the folder of the script file that
// names it; the working folder comes first. The PLM file keeps the name as
// written, which the player looks up beside the show.
TEST_F(PlmcPictureTest, PicturesAreFoundBesideTheFileThatNamesThem) {
  for (const char* folder : {"shows/art", "shows/inc"}) {
    fs::create_directories(dir.path() / folder);
  }
  WriteBmp("shows/title.bmp");
  WriteGif("shows/art/logo.gif");
  WriteBmp("shows/inc/near.bmp");
  WriteBmp("both.bmp");
  WriteBmp("shows/both.bmp");
  dir.Write("shows/show.epl", kHeader +
                                  "#include \"inc/pics.epl\"\n"
                                  "LoadPicture(1, 1, \"title.bmp\");\n"
                                  "DrawPicture(\"art/logo.gif\", 0, 0, 1, 0, 10, 20);\n"
                                  "LoadPicture(3, 3, \"both.bmp\");\n"
                                  "LoadPicture(4, 4, \"title.png\");\n");
  dir.Write("shows/inc/pics.epl", "LoadPicture(2, 2, \"near.bmp\");\n");
  RunResult r = Plmc({"shows/show", "show.plm"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nConvert from BMP to PNG 'near.bmp'\nConvert from BMP to PNG 'title.bmp'"
                       "\nConvert from GIF to PNG 'art/logo.gif'"
                       "\nConvert from BMP to PNG 'both.bmp'\nコンパイル終了\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(IsPng("shows/title.png"));
  EXPECT_TRUE(IsPng("shows/art/logo.png"));
  EXPECT_TRUE(IsPng("shows/inc/near.png"));
  EXPECT_TRUE(IsPng("both.png"));
  EXPECT_FALSE(dir.Exists("shows/both.png"));
  EXPECT_FALSE(dir.Exists("title.png"));
  // The records hold the names as written.
  std::string dump = Dump("show.plm");
  for (const char* load : {"scr=2 pal=2 file=\"near.png\"", "scr=1 pal=1 file=\"title.png\"",
                           "scr=65532 pal=65535 file=\"art/logo.png\"",
                           "scr=3 pal=3 file=\"both.png\"", "scr=4 pal=4 file=\"title.png\""}) {
    EXPECT_NE(dump.find(std::string("AllocateScreenWithLoad ") + load), std::string::npos)
        << load << "\n" << dump;
  }
  // A picture found nowhere is looked for in the working folder: the
  // converter reports it missing there.
  dir.Write("shows/show.epl", kHeader + "LoadPicture(1, 1, \"gone.bmp\");\n");
  r = Plmc({"shows/show", "show.plm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("画像ファイルを変換できません 'gone.bmp'"), std::string::npos) << r.out;
}

// A copy of plmc in bin/ with a stand-in bmp2png beside it, which plmc
// finds before any other. The stand-in notes each run in runs.txt; it
// writes the PNG file, or with `fails` says why it cannot on standard
// error and ends with status 1.
class PlmcConverterRunsTest : public PlmcPictureTest {
 protected:
  void InstallConverter(bool fails) const {
    fs::create_directories(dir.path() / "bin");
    fs::copy_file(PLMC_PATH, dir.path() / "bin" / "plmc");
    dir.Write("bin/bmp2png",
              fails ? "#!/bin/sh\necho \"$1\" >> runs.txt\n"
                      "echo \"bmp2png: $1: not a BMP picture\" >&2\nexit 1\n"
                    : "#!/bin/sh\necho \"$1\" >> runs.txt\n: > \"${1%.*}.png\"\n");
    fs::permissions(dir.path() / "bin" / "bmp2png", fs::perms::owner_all);
  }
  // Compiles `script` as a.epl with the copy, its standard error written
  // into its standard output as a terminal shows both.
  RunResult CompileMerged(const std::string& script) const {
    dir.Write("a.epl", script);
    return RunProgram("/bin/sh", {"-c", "\"$0\" a 2>&1", (dir.path() / "bin" / "plmc").string()},
                      dir.path());
  }
  std::string Runs() const { return dir.Exists("runs.txt") ? dir.Read("runs.txt") : ""; }
};

// Every statement prints its conversion line; the converter runs once per
// picture.
TEST_F(PlmcConverterRunsTest, EachPictureIsConvertedOnce) {
  InstallConverter(false);
  RunResult r = CompileMerged(kHeader +
                              "LoadPicture(1, 1, \"title.bmp\");\n"
                              "LoadPicture(2, 2, \"title.bmp\");\n"
                              "DrawPicture(\"title.bmp\", 0, 0, 1, 0, 10, 20);\n"
                              "LoadPicture(3, 3, \"back.bmp\");\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Messages(r),
            "\nPelmor WRD mode.\nConvert from BMP to PNG 'title.bmp'"
            "\nConvert from BMP to PNG 'title.bmp'\nConvert from BMP to PNG 'title.bmp'"
            "\nConvert from BMP to PNG 'back.bmp'\nコンパイル終了\n");
  EXPECT_EQ(Runs(), "title.bmp\nback.bmp\n");
  std::string dump = Dump("a.plm");
  EXPECT_NE(dump.find("scr=2 pal=2 file=\"title.png\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("scr=3 pal=3 file=\"back.png\""), std::string::npos) << dump;
}

// Pictures are told apart by the file found: one name in script files of
// two folders is two pictures, each converted once where it lies.
TEST_F(PlmcConverterRunsTest, OneNameBesideTwoScriptFilesIsTwoPictures) {
  InstallConverter(false);
  dir.Write("shows/a.epl", kHeader +
                               "LoadPicture(1, 1, \"x.bmp\");\n"
                               "#include \"inc/b.epl\"\n"
                               "LoadPicture(3, 3, \"x.bmp\");\n");
  dir.Write("shows/inc/b.epl", "LoadPicture(2, 2, \"x.bmp\");\n");
  dir.Write("shows/x.bmp", "");
  dir.Write("shows/inc/x.bmp", "");
  RunResult r = RunProgram("/bin/sh",
                           {"-c", "\"$0\" shows/a a.plm 2>&1", (dir.path() / "bin" / "plmc").string()},
                           dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Runs(), "shows/x.bmp\nshows/inc/x.bmp\n");
  std::string dump = Dump("a.plm");
  for (int page = 1; page <= 3; ++page) {
    const std::string load = "scr=" + std::to_string(page) + " pal=" + std::to_string(page) +
                             " file=\"x.png\"";
    EXPECT_NE(dump.find(load), std::string::npos) << load << "\n" << dump;
  }
}

// What the converter says starts on a line of its own, and a later
// statement naming the same picture reports the same again, without a
// second run.
TEST_F(PlmcConverterRunsTest, AFailureIsReportedAgainWithoutASecondRun) {
  InstallConverter(true);
  RunResult r = CompileMerged(kHeader +
                              "LoadPicture(1, 1, \"bad.bmp\");\nWait(1);\n"
                              "LoadPicture(2, 2, \"bad.bmp\");\nWait(1);\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Messages(r),
            "\nPelmor WRD mode.\nConvert from BMP to PNG 'bad.bmp'"
            "\nbmp2png: bad.bmp: not a BMP picture"
            "\nError: a.epl (2): 画像ファイルを変換できません 'bad.bmp'"
            "\n->LoadPicture(1, 1, \"bad.bmp\");"
            "\n                             ^"
            "\nConvert from BMP to PNG 'bad.bmp'"
            "\nbmp2png: bad.bmp: not a BMP picture"
            "\nError: a.epl (4): 画像ファイルを変換できません 'bad.bmp'"
            "\n->LoadPicture(2, 2, \"bad.bmp\");"
            "\n                             ^\nエラーが 2 個あります\nコンパイル終了\n");
  EXPECT_EQ(Runs(), "bad.bmp\n");
}

}  // namespace
}  // namespace plmtest
