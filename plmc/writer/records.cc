// The WRD command records of the data block. Each operation assembles one
// record (code, then its payload fields in order) and collects it.
#include <cstring>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"

namespace plm {
namespace {

// Turns a DataCode into the int that Begin takes; DirectCommand passes its raw int to Begin the
// same way.
constexpr int Code(DataCode c) { return static_cast<int>(c); }

// Each value is cut to 16 bits and written as one word, so negatives come out in two's complement:
// 3 gives 03 00 and -2 gives FE FF.
void OutWords(POutBuffer& b, const int* values, int count) {
  for (int i = 0; i < count; ++i) b.OutWord(static_cast<unsigned short>(values[i]));
}

// Seven bytes per screen: the number as a word, the size as two words (x then y), then the
// transparent flag as a byte. Number 0xFFFF at 640x480 gives FF FF 80 02 E0 01 00.
void OutScreen(POutBuffer& b, const PBinaryOut::VScreenDescription& vsd) {
  b.OutWord(vsd.number);
  b.OutPoint(vsd.size);
  b.OutByte(vsd.transparent);
}

// A word field at `at`, little-endian, cut to 16 bits.
void PutWord(char* at, int value) {
  // Low byte first: 300 gives 2C 01, and 65535 and -1 both give FF FF.
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
}

// Fields shared by the move records Move and MoveMask, the most frequent
// records, stored at once at `at` (kMoveHeadBytes): words src, dest, bytes
// mask, trp, the rectangle and the destination point.
void PutMoveHead(char* at, int src, int dest, int mask, int trp, const PRect& srcr,
                 const PPoint& destp) {
  // The offsets run from 0 to 17, so the head is 18 bytes. Mask and trp keep only their low byte.
  // Move and MoveTransparent differ only in the trp byte at offset 5.
  PutWord(at, src);
  PutWord(at + 2, dest);
  at[4] = static_cast<char>(mask & 0xFF);
  at[5] = static_cast<char>(trp & 0xFF);
  PutWord(at + 6, srcr.x1);
  PutWord(at + 8, srcr.y1);
  PutWord(at + 10, srcr.x2);
  PutWord(at + 12, srcr.y2);
  PutWord(at + 14, destp.x);
  PutWord(at + 16, destp.y);
}

// The fields of the box and line records: word screen, byte mask, the
// rectangle, byte colour (10 bytes).
void PutRectRecord(char* at, int scr, int mask, const PRect& r, int color) {
  // The fields fill offsets 0 to 11. The words start at offset 3 because the mask is one byte. In
  // the tests, DrawLine with mask 0x10F and colour 0x1FE stores 0F and FE.
  PutWord(at, scr);
  at[2] = static_cast<char>(mask & 0xFF);
  PutWord(at + 3, r.x1);
  PutWord(at + 5, r.y1);
  PutWord(at + 7, r.x2);
  PutWord(at + 9, r.y2);
  at[11] = static_cast<char>(color & 0xFF);
}

}  // namespace

// The single-number form passes a count of 1, so it writes the same record as a one-entry list.
void PBinaryOut::AllocatePalette(int pal) { AllocatePalette(&pal, 1); }

void PBinaryOut::AllocatePalette(const int* pal, int pals) {
  // Every variable-length record follows the same order: Begin opens it with its code, the fields
  // are appended in order, and OutPacket collects it. With pals 0 the loop adds nothing and the
  // record carries the code alone.
  POutBuffer& b = Begin(Code(DataCode::AllocatePalette));
  OutWords(b, pal, pals);
  OutPacket(b);
}

void PBinaryOut::FreePalette(int pal) { FreePalette(&pal, 1); }

void PBinaryOut::FreePalette(const int* pal, int pals) {
  POutBuffer& b = Begin(Code(DataCode::FreePalette));
  OutWords(b, pal, pals);
  OutPacket(b);
}

void PBinaryOut::AllocateScreen(const VScreenDescription& vsd) { AllocateScreen(&vsd, 1); }

void PBinaryOut::AllocateScreen(const VScreenDescription* vsd, int vsds) {
  POutBuffer& b = Begin(Code(DataCode::AllocateScreen));
  // No count is written. The screens simply follow one another, so four screens make 28 bytes.
  for (int i = 0; i < vsds; ++i) OutScreen(b, vsd[i]);
  OutPacket(b);
}

void PBinaryOut::FreeScreen(int pal) { FreeScreen(&pal, 1); }

void PBinaryOut::FreeScreen(const int* pal, int pals) {
  POutBuffer& b = Begin(Code(DataCode::FreeScreen));
  OutWords(b, pal, pals);
  OutPacket(b);
}

void PBinaryOut::AllocateScreenWithLoad(int scr, int pal, const char* str) {
  POutBuffer& b = Begin(Code(DataCode::AllocateScreenWithLoad));
  b.OutWord(static_cast<unsigned short>(scr));
  b.OutWord(static_cast<unsigned short>(pal));
  // The string goes last. In the tests it is followed by no terminator or length byte, and an
  // empty string adds nothing.
  b.OutString(str);
  OutPacket(b);
}

// The records of fixed fields are built in place (Fixed).
void PBinaryOut::StorePalette(int pal) { PutWord(Fixed<DataCode::StorePalette>(), pal); }

void PBinaryOut::StoreVRAM(int scr, const PPoint& p) {
  // Fixed gives room for this code's payload, here three words, 6 bytes. The area overload below
  // uses the StoreVRAMArea code and fills seven words, 14 bytes.
  char* at = Fixed<DataCode::StoreVRAM>();
  PutWord(at, scr);
  PutWord(at + 2, p.x);
  PutWord(at + 4, p.y);
}

void PBinaryOut::StoreVRAM(int scr, const PPoint& p, const PPoint& p2, const PPoint& p3) {
  char* at = Fixed<DataCode::StoreVRAMArea>();
  PutWord(at, scr);
  PutWord(at + 2, p.x);
  PutWord(at + 4, p.y);
  PutWord(at + 6, p2.x);
  PutWord(at + 8, p2.y);
  PutWord(at + 10, p3.x);
  PutWord(at + 12, p3.y);
}

void PBinaryOut::SetPalette(int palnum, const Palette* pal, int palettes) {
  POutBuffer& b = Begin(Code(DataCode::SetPalette));
  b.OutWord(static_cast<unsigned short>(palnum));
  // The guard skips the copy when the count is zero or negative, leaving just the palette number
  // word. Entries are copied as raw memory in their field order, four bytes each in the tests, so
  // 8 entries make 34 bytes.
  if (palettes > 0)
    b.OutArray(reinterpret_cast<const char*>(pal), palettes * static_cast<int>(sizeof(Palette)));
  OutPacket(b);
}

void PBinaryOut::MergePalette(int pal1, int pal2, int palout, int pal1s, int pal1m,
                              int pal1out, int pal2s, int pal2m, int pal2out, int per1,
                              int per2) {
  POutBuffer& b = Begin(Code(DataCode::MergePalette));
  // Three words, then eight bytes cut to 8 bits each, 14 bytes in all. 65534 becomes FE FF.
  for (int word : {pal1, pal2, palout}) b.OutWord(static_cast<unsigned short>(word));
  for (int byte : {pal1s, pal1m, pal1out, pal2s, pal2m, pal2out, per1, per2})
    b.OutByte(static_cast<unsigned char>(byte));
  OutPacket(b);
}

void PBinaryOut::CopyPalette(int src, int dest) {
  char* at = Fixed<DataCode::CopyPalette>();
  PutWord(at, src);
  PutWord(at + 2, dest);
}

void PBinaryOut::CopyMaskPalette(int src, int dest, const char* mask) {
  POutBuffer& b = Begin(Code(DataCode::CopyMaskPalette));
  b.OutWord(static_cast<unsigned short>(src));
  b.OutWord(static_cast<unsigned short>(dest));
  // Exactly kPaletteMaskBytes bytes are copied whatever the mask's real length, 32 in the tests,
  // so the caller must supply at least that many.
  b.OutArray(mask, kPaletteMaskBytes);
  OutPacket(b);
}

void PBinaryOut::DrawString(int scr, int mask, int mode, int color, int bgcolor,
                            const PPoint& p, const char* str) {
  POutBuffer& b = Begin(Code(DataCode::DrawString));
  b.OutWord(static_cast<unsigned short>(scr));
  // After the screen word come four single bytes in this order: mask, mode, colour, background
  // colour. Then the point, then the text.
  for (int byte : {mask, mode, color, bgcolor}) b.OutByte(static_cast<unsigned char>(byte));
  b.OutPoint(p);
  b.OutString(str);
  OutPacket(b);
}

void PBinaryOut::DrawBoxFill(int scr, int mask, const PRect& r, int color) {
  PutRectRecord(Fixed<DataCode::DrawBoxFill>(), scr, mask, r, color);
}

void PBinaryOut::DrawLine(int src, int mask, const PRect& r, int color) {
  PutRectRecord(Fixed<DataCode::DrawLine>(), src, mask, r, color);
}

void PBinaryOut::Move(int src, int dest, int mask, const PRect& srcr, const PPoint& destp) {
  // MoveTransparent writes the same Move code with trp 1 instead of 0. Nothing else in the 18
  // bytes changes.
  PutMoveHead(Fixed<DataCode::Move>(), src, dest, mask, 0, srcr, destp);
}

void PBinaryOut::MoveTransparent(int src, int dest, int mask, const PRect& srcr,
                                 const PPoint& destp) {
  PutMoveHead(Fixed<DataCode::Move>(), src, dest, mask, 1, srcr, destp);
}

void PBinaryOut::MoveMask(int src, int dest, int mask, int trp, const PRect& srcr,
                          const PPoint& destp, const PPoint& masksz, const char* mk) {
  POutBuffer& b = Begin(Code(DataCode::MoveMask));
  // Extend reserves the 18 head bytes so PutMoveHead fills them in place, as for Move. Next come
  // the mask width and height cut to a byte each, then MaskBytes of mk. The tests expect 6 bytes
  // for 10x3, 32 for 16x16 and none for width 0.
  PutMoveHead(b.Extend(kMoveHeadBytes), src, dest, mask, trp, srcr, destp);
  b.OutByte(static_cast<unsigned char>(masksz.x));
  b.OutByte(static_cast<unsigned char>(masksz.y));
  b.OutArray(mk, static_cast<int>(MaskBytes(masksz.x, masksz.y)));
  OutPacket(b);
}

void PBinaryOut::Debug(int file_number, int line) {
  char* at = Fixed<DataCode::Debug>();
  PutWord(at, file_number);
  PutWord(at + 2, line);
}

void PBinaryOut::Unique(const char* data, int length) {
  POutBuffer& b = Begin(Code(DataCode::Unique));
  // The caller's bytes are copied unchanged, and length alone decides how many.
  b.OutArray(data, length);
  OutPacket(b);
}

void PBinaryOut::DirectCommand(int p, const char* data, int length) {
  // p goes to Begin unchecked. In the tests 0x160 is recorded as code 0x60, so only its low byte
  // survives. A null pointer with length 0 gives an empty payload.
  POutBuffer& b = Begin(p);
  b.OutArray(data, length);
  OutPacket(b);
}

}  // namespace plm
