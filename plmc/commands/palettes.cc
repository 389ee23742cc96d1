// The palette commands: allocate, free, show, set, copy and blend
// palettes, and fade from one palette to another over time.
#include <array>
#include <cstdint>

#include "plm/format/plm_format.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

using plm::PBinaryOut;
using plmc::Args;
using plmc::kColor;
using plmc::kColorIndex;
using plmc::kNonNegative;
using plmc::kPalette;
using plmc::kPercent;
using plmc::kPositive;

namespace {

// A palette entry of colour 0xRRGGBB.
plm::PBinaryOut::Palette Entry(int index, int color) {
  return {static_cast<uint8_t>(index), static_cast<uint8_t>(color >> 16),
          static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

}  // namespace

// AllocatePalette(pal, pal...): each palette is allocated as it is read.
void Compiler::_AllocatePalette(Token* top) {
  Args a(*this, top);
  do {
    output->AllocatePalette(a.Num(kPalette));
  } while (a.More());
}

// FreePalatte(pal, pal...): each palette is freed as it is read.
void Compiler::_FreePalatte(Token* top) {
  Args a(*this, top);
  do {
    output->FreePalette(a.Num(kPalette));
  } while (a.More());
}

// ChangePalette(pal): the palette the player shows.
void Compiler::_ChangePalette(Token* top) {
  Args a(*this, top);
  int pal = a.Num(kPalette);
  a.End();
  output->StorePalette(pal);
}

// SetPaletteAll(pal, color): all 256 entries one colour.
void Compiler::_SetPaletteAll(Token* top) {
  Args a(*this, top);
  int pal = a.Num(kPalette);
  int color = a.Num(kColor);
  a.End();
  std::array<plm::PBinaryOut::Palette, 256> entries;
  for (int i = 0; i < 256; ++i) entries[i] = Entry(i, color);
  output->SetPalette(pal, entries.data(), 256);
}

// SetPalette(pal, index, color...): entries from index on, one colour
// each; an entry past 255 is refused before its colour is read.
void Compiler::_SetPalette(Token* top) {
  Args a(*this, top);
  int pal = a.Num(kPalette);
  int index = a.Num(kColorIndex, 0);
  std::array<plm::PBinaryOut::Palette, 256> entries;
  int count = 0;
  while (a.More() && count < 256) {
    if (index + count > 255) Raise("色が多すぎます", -1);
    entries[count] = Entry(index + count, a.Num(kColor));
    ++count;
  }
  a.End();
  output->SetPalette(pal, entries.data(), count);
}

// CopyPalette(dst, src): the record names the source first.
void Compiler::_CopyPalette(Token* top) {
  Args a(*this, top);
  int dst = a.Num(kPalette);
  int src = a.Num(kPalette);
  a.End();
  output->CopyPalette(src, dst);
}

// PaletteMix(to, from1, from2, per): palette to = from1 weighted 100 - per
// percent plus from2 weighted per percent.
void Compiler::_PaletteMix(Token* top) {
  Args a(*this, top);
  int to = a.Num(kPalette);
  int from1 = a.Num(kPalette);
  int from2 = a.Num(kPalette);
  int per = a.Num(kPercent);
  a.End();
  output->MergePalette(from1, from2, to, 0, 8, 0, 0, 8, 0, 100 - per, per);
}

// PaletteContrast(from1, from2, per): the blend of PaletteMix, always into
// palette 0; the second palette is the blend's second source.
void Compiler::_PaletteContrast(Token* top) {
  Args a(*this, top);
  int from1 = a.Num(kPalette);
  int from2 = a.Num(kPalette);
  int per = a.Num(kPercent);
  a.End();
  output->MergePalette(from1, from2, 0, 0, 8, 0, 0, 8, 0, 100 - per, per);
}

// Fade(from, to, tick, step?): from the statement time on, every `step`
// ticks, palette from and palette to are blended into the fade palette
// with a growing weight of `to`, and the blend is shown; the last blend,
// all `to`, falls on time + tick. The step left off or empty is a tenth of
// the span (1 for spans up to 10). The statement time does not move: the
// blends carry later ticks. Products are taken in 64 bits, and a span
// that would end past the greatest tick of the file, or blends that would
// pass the bound on the data, are refused before anything is written.
void Compiler::_Fade(Token* top) {
  Args a(*this, top);
  int from = a.Num(kPalette);
  int to = a.Num(kPalette);
  int at = a.Where();
  int tick = a.Num(kNonNegative);
  int step = a.Opt(kPositive, tick <= 10 ? 1 : tick / 10);
  a.End();
  CheckedTime(static_cast<int64_t>(time) + tick, at);
  const uint64_t blends = (uint64_t{static_cast<uint32_t>(tick)} + step - 1) / step + 1;
  CheckDataRoom(blends * (PBinaryOut::kMergePaletteBytes + PBinaryOut::kStorePaletteBytes));
  for (int64_t i = 0; i <= int64_t{tick} + step - 1; i += step) {
    int per = 100;
    int64_t at_tick = int64_t{time} + tick;
    if (i < tick) {
      per = static_cast<int>(i * 100 / tick);
      at_tick = int64_t{time} + i;
    }
    output->SetTime(static_cast<unsigned long>(at_tick));
    output->MergePalette(from, to, plm::kFadePalette, 0, 8, 0, 0, 8, 0,
                         100 - per, per);
    output->StorePalette(plm::kFadePalette);
  }
  output->SetTime(static_cast<unsigned long>(time));
}
