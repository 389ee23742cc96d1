// The work of idxroll and hueprint, apart from their command lines.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "bmptools/bitmap_file.h"

namespace bmptools {

// `name` with ".bmp" appended when its last part (after the last "/") has
// no "." at all.
std::string WithBmpExtension(const std::string& name);

// Opens the picture `name` for reading. Throws BitmapError "Cannot read a
// file." when it cannot be opened and "Cannot read a folder as a file."
// when it is a folder (which opens, but holds no bytes to read).
std::ifstream OpenPicture(const std::string& name);

// Reads a decimal integer as the C library's atol does: leading blanks, an
// optional sign, then digits; anything else ends it, no digits give 0.
// Values beyond the range of `long` are clamped.
long ParseLong(const char* text);

// Whether `text` is a whole number that ParseLong reads in full: optional
// leading blanks, an optional sign and at least one digit, nothing after
// them, within the range of `long`.
bool IsWholeNumber(const char* text);

// A new uncompressed 8-bit picture of the same size and row order in which
// every palette entry i of `in` sits at (i + shift) mod 256 and every pixel
// index i becomes (i + shift) mod 256. Entries that receive nothing are
// black. `in` must have at most 8 bits per pixel (see CheckDecodable).
BitmapFile ShiftIndices(const BitmapFile& in, long shift);

// The palette as a table, eight colours to a line, under a heading.
std::string PaletteTable(const BitmapFile& bmp);

// The palette as "@SetPalette" statements for palette `number`, four
// colours to a statement.
std::string PaletteScript(const BitmapFile& bmp, long number);

}  // namespace bmptools
