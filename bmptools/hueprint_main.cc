// hueprint: prints the palette of a palette BMP as a table or as
// "SetPalette" statements for EPL scripts.
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bmptools/bitmap_file.h"
#include "bmptools/tool_main.h"
#include "bmptools/tools.h"
#include "common/console.h"
#include "common/program_text.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "\nHUEPRINT version 1.3 [30-Mar-1998]\n"
              "Palette lister for BMP pictures\n\n",
    .usage = "usage: hueprint <source filename *.BMP> [/EPLn]\n",
};

// The palette number of a "/EPLn" option (case ignored), or -1 for table
// layout: no option, another option, or a negative n.
long PaletteNumber(int argc, char** argv) {
  if (argc < 3 || strncasecmp(argv[2], "/EPL", 4) != 0) return -1;
  return bmptools::ParseLong(argv[2] + 4);
}

int Run(int argc, char** argv, const console::Console& con) {
  if (argc < 2 || argc > 3) {
    std::fwrite(kText.usage.data(), 1, kText.usage.size(), stdout);
    return 1;
  }
  const std::string source = bmptools::WithBmpExtension(argv[1]);
  const long number = PaletteNumber(argc, argv);

  std::printf("Reading %s...", source.c_str());
  std::ifstream in = bmptools::OpenPicture(source);
  // A file that cannot be read and a damaged picture (BitmapError) are
  // reported by RunTool. The palette is all that is printed: the pixels
  // are not read.
  bmptools::BitmapFile bmp(in, false);
  std::printf("\nBMP:%dx%d %lldcolors\n", bmp.biWidth, bmp.biHeight,
              1LL << bmp.biBitCount);
  if (bmp.biBitCount > 8) {
    std::fputs(con.FromUtf8("フルカラーBMPは扱えません\n").c_str(), stdout);
    return 1;
  }
  std::string text = number >= 0 ? bmptools::PaletteScript(bmp, number)
                                 : bmptools::PaletteTable(bmp);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bmptools::RunTool(argc, argv, kText, Run); }
