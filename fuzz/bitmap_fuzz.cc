// Fuzz entry point: a BMP read as idxroll reads it and shifted as idxroll
// shifts it, and its palette listed as hueprint lists it.
#include <cstdint>
#include <sstream>
#include <string>

#include "bmptools/bitmap_file.h"
#include "bmptools/pixels.h"
#include "bmptools/tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    std::istringstream in(bytes);
    bmptools::BitmapFile bmp(in, false);
    // hueprint: the palette as a table and as script statements.
    if (bmp.biBitCount <= 8) {
      bmptools::PaletteTable(bmp);
      bmptools::PaletteScript(bmp, size % 300);
    }
    // idxroll: the pixels of a picture it converts, shifted and written
    // (pictures larger than a fuzz run should fill are only checked: what
    // counts is the bytes of the 8-bit picture written, row padding
    // included, since a picture one pixel wide costs four bytes a row).
    const bool small = bmptools::BitmapFile::StrideOf(bmp.biWidth, 8) * bmp.Rows() <= (1 << 22);
    if ((bmp.biBitCount == 1 || bmp.biBitCount == 4 || bmp.biBitCount == 8) && small) {
      bmptools::CheckDecodable(bmp);
      bmp.ReadPixels(in);
      std::ostringstream out;
      bmptools::ShiftIndices(bmp, static_cast<long>(size) - 128).Write(out);
    }
  } catch (const bmptools::BitmapError&) {
    // An orderly refusal.
  }
  return 0;
}
