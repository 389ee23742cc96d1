#include "tools/plmdump/listing.h"

#include <cstdio>
#include <string_view>

#include "plmc/writer/plm_format.h"
#include "plmc/writer/vlq.h"

namespace plm::dump {
namespace {

// The one way damaged input is reported: thrown where it is found, caught
// in ListPlm.
struct Damage {
  std::string message;
};

std::string Hex(unsigned byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
  return text;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string s = "[";
  for (size_t i = 0; i < bytes.size(); ++i) s += (i ? " " : "") + Hex(bytes[i]);
  return s + "]";
}

std::string Quoted(std::span<const uint8_t> text) {
  std::string s = "\"";
  for (uint8_t c : text) {
    if (c == '"' || c == '\\')
      s += std::string("\\") + static_cast<char>(c);
    else if (c >= 0x20 && c <= 0x7E)
      s += static_cast<char>(c);
    else
      s += "\\x" + Hex(c);
  }
  return s + "\"";
}

// Reads the fields of one record's payload and builds its listing line.
class Fields {
 public:
  Fields(std::span<const uint8_t> payload, int code, size_t offset)
      : payload_(payload), code_(code), offset_(offset) {}

  size_t Remaining() const { return payload_.size() - pos_; }
  const std::string& Line() const { return line_; }

  std::span<const uint8_t> Take(size_t n) {
    if (Remaining() < n)
      throw Damage{"record 0x" + Hex(code_) + " at offset " + std::to_string(offset_) +
                   " is shorter than its fields (" + std::to_string(payload_.size()) +
                   " payload bytes)"};
    std::span<const uint8_t> part = payload_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  unsigned Byte() { return Take(1)[0]; }
  unsigned Word() {
    std::span<const uint8_t> b = Take(2);
    return b[0] | b[1] << 8;
  }
  std::string Point() {
    unsigned x = Word();
    unsigned y = Word();
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  }
  std::string Rect() {
    std::string a = Point();
    return a + "-" + Point();
  }

  void Put(std::string_view name, const std::string& value) {
    line_ += " ";
    line_ += name;
    line_ += "=";
    line_ += value;
  }
  void PutByte(std::string_view name) { Put(name, std::to_string(Byte())); }
  void PutWord(std::string_view name) { Put(name, std::to_string(Word())); }
  void PutText(std::string_view name) { Put(name, Quoted(Take(Remaining()))); }
  // Words up to the end of the payload.
  void PutWordList(std::string_view name) {
    std::string items;
    int count = 0;
    for (; Remaining() >= 2; ++count) items += (count ? " " : "") + std::to_string(Word());
    Put(name, count == 1 ? items : "[" + items + "]");
  }
  // Whatever the fields left over.
  void PutExtra() {
    if (Remaining() > 0) Put("extra", HexBytes(Take(Remaining())));
  }

 private:
  std::span<const uint8_t> payload_;
  int code_;
  size_t offset_;
  size_t pos_ = 0;
  std::string line_;
};

using Decoder = void (*)(Fields&);

struct RecordKind {
  uint8_t code;
  const char* name;
  Decoder fields;
};

void NoFields(Fields&) {}

constexpr RecordKind kHeaderKinds[] = {
    {0x00, "End", NoFields},
    {0x21, "TimeBase", [](Fields& f) { f.PutWord("tb"); }},
    {0x71, "CompilerName", [](Fields& f) { f.PutText("str"); }},
    {0x72, "SourceFilename",
     [](Fields& f) {
       f.PutWord("n");
       f.PutText("str");
     }},
};

// One screen description is listed as its three fields, any other number
// as a list of number:WxH/transparent items.
void Screens(Fields& f) {
  std::string list;
  int count = 0;
  unsigned number = 0, width = 0, height = 0, transparent = 0;
  for (; f.Remaining() >= 7; ++count) {
    number = f.Word();
    width = f.Word();
    height = f.Word();
    transparent = f.Byte();
    list += (count ? " " : "") + std::to_string(number) + ":" + std::to_string(width) + "x" +
            std::to_string(height) + "/" + std::to_string(transparent);
  }
  if (count != 1) {
    f.Put("screens", "[" + list + "]");
    return;
  }
  f.Put("scr", std::to_string(number));
  f.Put("size", std::to_string(width) + "x" + std::to_string(height));
  f.Put("transparent", std::to_string(transparent));
}

void PaletteEntries(Fields& f) {
  f.PutWord("palnum");
  std::string list;
  for (int count = 0; f.Remaining() >= 4; ++count) {
    std::span<const uint8_t> e = f.Take(4);
    list += (count ? " " : "") + std::to_string(e[0]) + ":" + Hex(e[1]) + Hex(e[2]) + Hex(e[3]);
  }
  f.Put("colors", "[" + list + "]");
}

void MoveHead(Fields& f) {
  f.PutWord("src");
  f.PutWord("dest");
  f.PutByte("mask");
  f.PutByte("trp");
  f.Put("srcr", f.Rect());
  f.Put("destp", f.Point());
}

void MaskedMove(Fields& f) {
  MoveHead(f);
  unsigned width = f.Byte();
  unsigned height = f.Byte();
  f.Put("masksz", std::to_string(width) + "x" + std::to_string(height));
  f.Put("bits", HexBytes(f.Take((width + 7) / 8 * height)));
}

void Drawing(Fields& f, std::string_view shape) {
  f.PutWord("scr");
  f.PutByte("mask");
  f.Put(shape, f.Rect());
  f.PutByte("color");
}

constexpr RecordKind kDataKinds[] = {
    {0x00, "End", NoFields},
    {0x01, "Start", NoFields},
    {0x21, "AllocatePalette", [](Fields& f) { f.PutWordList("pal"); }},
    {0x22, "FreePalette", [](Fields& f) { f.PutWordList("pal"); }},
    {0x25, "AllocateScreen", Screens},
    {0x26, "FreeScreen", [](Fields& f) { f.PutWordList("scr"); }},
    {0x27, "AllocateScreenWithLoad",
     [](Fields& f) {
       f.PutWord("scr");
       f.PutWord("pal");
       f.PutText("file");
     }},
    {0x31, "StorePalette", [](Fields& f) { f.PutWord("pal"); }},
    {0x35, "StoreVRAM",
     [](Fields& f) {
       f.PutWord("scr");
       f.Put("p", f.Point());
     }},
    {0x36, "StoreVRAM",
     [](Fields& f) {
       f.PutWord("scr");
       f.Put("p", f.Point());
       f.Put("p2", f.Point());
       f.Put("p3", f.Point());
     }},
    {0x41, "SetPalette", PaletteEntries},
    {0x42, "MergePalette",
     [](Fields& f) {
       for (const char* name : {"pal1", "pal2", "palout"}) f.PutWord(name);
       for (const char* name :
            {"pal1s", "pal1m", "pal1out", "pal2s", "pal2m", "pal2out", "per1", "per2"})
         f.PutByte(name);
     }},
    {0x43, "CopyPalette",
     [](Fields& f) {
       f.PutWord("src");
       f.PutWord("dest");
     }},
    {0x44, "CopyMaskPalette",
     [](Fields& f) {
       f.PutWord("src");
       f.PutWord("dest");
       f.Put("mask", HexBytes(f.Take(32)));
     }},
    {0x51, "DrawString",
     [](Fields& f) {
       f.PutWord("scr");
       for (const char* name : {"mask", "mode", "color", "bgcolor"}) f.PutByte(name);
       f.Put("p", f.Point());
       f.PutText("str");
     }},
    {0x52, "DrawBoxFill", [](Fields& f) { Drawing(f, "rect"); }},
    {0x55, "DrawLine", [](Fields& f) { Drawing(f, "line"); }},
    {0x61, "Move", MoveHead},
    {0x62, "MoveMask", MaskedMove},
    {0x71, "Debug",
     [](Fields& f) {
       f.PutWord("file");
       f.PutWord("line");
     }},
    {0x7F, "Unique", [](Fields& f) { f.Put("bytes", HexBytes(f.Take(f.Remaining()))); }},
};

const RecordKind* FindKind(std::span<const RecordKind> kinds, int code) {
  for (const RecordKind& k : kinds)
    if (k.code == code) return &k;
  return nullptr;
}

enum class Block { Header, Data };

class Lister {
 public:
  Lister(std::span<const uint8_t> file, std::ostream& out) : file_(file), out_(out) {}

  void List() {
    Prologue();
    out_ << "-- header block\n";
    ListBlock(Block::Header);
    out_ << "-- data block\n";
    ListBlock(Block::Data);
    if (pos_ != file_.size())
      throw Damage{std::to_string(file_.size() - pos_) +
                   " bytes after the end of the data block at offset " + std::to_string(pos_)};
  }

 private:
  void Prologue() {
    if (file_.size() < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(file_.data()), kMagic.size()) != kMagic)
      throw Damage{"not a PLM file (wrong magic)"};
    if (file_.size() < kPrologueSize) throw Damage{"truncated prologue"};
    uint32_t version = 0;
    for (int i = 3; i >= 0; --i) version = version << 8 | file_[12 + i];
    if (version != kFormatVersion)
      throw Damage{"unsupported format version " + std::to_string(version)};
    out_ << "magic \"Pelmor WRD\" version " << version << '\n';
    pos_ = kPrologueSize;
  }

  void ListBlock(Block block) {
    const char* name = block == Block::Header ? "header" : "data";
    uint64_t tick = 0;
    for (;;) {
      if (pos_ == file_.size())
        throw Damage{std::string("missing end record of the ") + name + " block"};
      size_t start = pos_;
      uint32_t delta = 0;
      if (block == Block::Data) delta = Quantity(start);
      uint32_t length = Quantity(start);
      if (length == 0) throw Damage{"record length 0 at offset " + std::to_string(start)};
      if (file_.size() - pos_ < length)
        throw Damage{"truncated record at offset " + std::to_string(start)};
      int code = file_[pos_];
      std::span<const uint8_t> payload = file_.subspan(pos_ + 1, length - 1);
      pos_ += length;
      tick += delta;
      if (block == Block::Data) out_ << tick << " +" << delta << ' ';
      out_ << Describe(block, code, payload, start) << '\n';
      if (code == 0) return;
    }
  }

  uint32_t Quantity(size_t record) {
    uint32_t value = 0;
    switch (DecodeVlq(file_, pos_, value)) {
      case VlqStatus::Ok:
        return value;
      case VlqStatus::Truncated:
        throw Damage{"truncated record at offset " + std::to_string(record)};
      case VlqStatus::TooLong:
        break;
    }
    throw Damage{"variable-length quantity of more than 4 bytes at offset " +
                 std::to_string(pos_)};
  }

  static std::string Describe(Block block, int code, std::span<const uint8_t> payload,
                              size_t offset) {
    std::span<const RecordKind> kinds;
    if (block == Block::Header)
      kinds = kHeaderKinds;
    else
      kinds = kDataKinds;
    Fields f(payload, code, offset);
    const RecordKind* kind = FindKind(kinds, code);
    if (!kind) {
      f.Put("code", "0x" + Hex(code));
      f.Put("bytes", HexBytes(f.Take(f.Remaining())));
      return "Unknown" + f.Line();
    }
    kind->fields(f);
    f.PutExtra();
    std::string line = kind->name + f.Line();
    if (block == Block::Data && code == static_cast<int>(DataCode::Start))
      line += " ========================================";
    return line;
  }

  std::span<const uint8_t> file_;
  std::ostream& out_;
  size_t pos_ = 0;
};

}  // namespace

bool ListPlm(std::span<const uint8_t> file, std::ostream& out, std::string& error) {
  try {
    Lister(file, out).List();
    return true;
  } catch (const Damage& d) {
    error = d.message;
    return false;
  }
}

}  // namespace plm::dump
