#include "bmptools/tools.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "bmptools/pixels.h"
#include "common/folder.h"

namespace bmptools {

std::string WithBmpExtension(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', start) != std::string::npos) return name;
  return name + ".bmp";
}

std::ifstream OpenPicture(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw BitmapError("Cannot read a file.");
  if (files::IsFolder(name)) throw BitmapError("Cannot read a folder as a file.");
  return in;
}

long ParseLong(const char* text) {
  return std::strtol(text, nullptr, 10);
}

bool IsWholeNumber(const char* text) {
  char* end = nullptr;
  errno = 0;
  std::strtol(text, &end, 10);
  if (errno == ERANGE || end == text || *end != '\0') return false;
  // strtol reads no digits past a lone sign, so `end` lies past a digit.
  return std::isdigit(static_cast<unsigned char>(end[-1])) != 0;
}

BitmapFile ShiftIndices(const BitmapFile& in, long shift) {
  const int s = static_cast<int>((shift % 256 + 256) % 256);
  BitmapFile out(in.biWidth, in.biHeight, 8);
  for (int i = 0; i < in.colors; ++i) {
    int to = (i + s) % 256;
    for (int b = 0; b < 4; ++b) out.palette[to * 4 + b] = in.palette[i * 4 + b];
  }
  // The indices are decoded straight into the output's rows and shifted
  // there: no other copy of the picture is made. Adding in 8 bits is the
  // shift modulo 256, and a plain byte loop (no division) keeps the pass
  // over the largest pictures short.
  const std::size_t stride = static_cast<std::size_t>(out.Stride());
  DecodeIndicesInto(in, out.image.data(), static_cast<std::ptrdiff_t>(stride));
  if (s == 0) return out;
  const auto add = static_cast<std::uint8_t>(s);
  for (std::int32_t r = 0; r < out.Rows(); ++r) {
    std::uint8_t* row = out.image.data() + r * stride;
    for (std::int32_t x = 0; x < out.biWidth; ++x) row[x] = static_cast<std::uint8_t>(row[x] + add);
  }
  return out;
}

namespace {

// A colour as 0xRRGGBB; the file stores blue, green, red.
std::string Colour(const BitmapFile& bmp, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X%02X%02X", bmp.palette[i * 4 + 2],
                bmp.palette[i * 4 + 1], bmp.palette[i * 4]);
  return buf;
}

}  // namespace

std::string PaletteTable(const BitmapFile& bmp) {
  std::string text = "---:";
  char buf[64];
  for (int c = 0; c < 8; ++c) {
    std::snprintf(buf, sizeof buf, "   +%d    ", c);
    text += buf;
  }
  text += "\n";
  for (int i = 0; i < bmp.colors; ++i) {
    if (i % 8 == 0) {
      std::snprintf(buf, sizeof buf, "%3d:", i);
      text += buf;
    }
    text += Colour(bmp, i);
    if (i != bmp.colors - 1) text += i % 8 == 7 ? "\n" : ",";
  }
  text += "\n";
  return text;
}

std::string PaletteScript(const BitmapFile& bmp, long number) {
  std::string text;
  char buf[64];
  for (int i = 0; i < bmp.colors; ++i) {
    if (i % 4 == 0) {
      std::snprintf(buf, sizeof buf, "@SetPalette(%3ld,%3d, ", number, i);
      text += buf;
    }
    text += Colour(bmp, i);
    if (i != bmp.colors - 1) text += i % 4 == 3 ? ");\n" : ",";
  }
  text += ");\n";
  return text;
}

}  // namespace bmptools
