// idxroll: shifts every palette index of a palette BMP by a fixed amount,
// modulo 256, and writes the result as an uncompressed 8-bit BMP.
#include <cstdio>
#include <fstream>
#include <string>

#include "bmptools/bitmap_file.h"
#include "bmptools/pixels.h"
#include "bmptools/tool_main.h"
#include "bmptools/tools.h"
#include "common/console.h"
#include "common/program_text.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "\nIDXROLL version 1.3 [30-Mar-1998]\n"
              "Palette index shifter for 256-colour BMP pictures\n\n",
    .usage = "usage: idxroll <source filename *.BMP> <shift> "
             "[<output filename *.BMP>]\n\n",
};

int Run(int argc, char** argv, const console::Console& con) {
  if (argc < 3 || argc > 4) {
    std::fwrite(kText.usage.data(), 1, kText.usage.size(), stdout);
    return 1;
  }
  const std::string source = bmptools::WithBmpExtension(argv[1]);
  const long shift = bmptools::ParseLong(argv[2]);
  // The shift is read as far as it is a number; a shift that is not one
  // (arguments swapped, a typing slip) is said, so that a copy shifted by
  // something else is no surprise.
  if (!bmptools::IsWholeNumber(argv[2])) {
    std::fprintf(stderr, "idxroll: warning: the shift \"%s\" is not a whole number; %ld is used.\n",
                 argv[2], shift);
  }
  const std::string output = bmptools::WithBmpExtension(argc == 4 ? argv[3] : "");

  std::printf("Reading %s...", source.c_str());
  std::ifstream in = bmptools::OpenPicture(source);
  // A file that cannot be read and a damaged picture (BitmapError) are
  // reported by RunTool. The pixels are read only once the picture is
  // known to be one that can be converted.
  bmptools::BitmapFile bmp(in, false);
  std::printf("\nBMP:%dx%d %lldcolors\n", bmp.biWidth, bmp.biHeight,
              1LL << bmp.biBitCount);
  if (bmp.biBitCount > 8) {
    std::fputs(con.FromUtf8("\nフルカラーＢＭＰは扱えません").c_str(), stdout);
    return 1;
  }
  if (bmp.biBitCount != 1 && bmp.biBitCount != 4 && bmp.biBitCount != 8) {
    std::printf("\nCannot convert a %d-bit BMP.\n", bmp.biBitCount);
    return 1;
  }
  bmptools::CheckDecodable(bmp);
  bmp.ReadPixels(in);
  in.close();
  // Pixel bytes the file lacks are read as 0; the picture is still
  // written, but not without a word.
  if (bmp.missingbytes > 0) {
    std::fprintf(stderr, "idxroll: warning: %s lacks %lld bytes of pixel data; they are read as 0.\n",
                 source.c_str(), static_cast<long long>(bmp.missingbytes));
  }
  bmptools::ShiftIndices(bmp, shift).Write(output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bmptools::RunTool(argc, argv, kText, Run); }
