/*
 * Prints a PLM file as text. The output starts with the magic and version, then gives one line per
 * record read by Reader, with "-- data block" after the header block's End record. Each data
 * record is prefixed with its tick, optionally a measure position, and its delta. Line is a
 * visitor over a record's field variant that gathers " name=value" items, and Describe puts the
 * record's name before them. When a measure map is passed, SongOrigin first reads the whole file
 * separately to find the tick that positions are measured from.
 */
#include "tools/plmdump/listing.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include "plm/format/plm_format.h"
#include "plm/format/reader.h"
#include "song/place.h"

namespace plm::dump {
namespace {

using namespace plm::file;

std::string Hex(unsigned byte) {
  char text[3];
  // Masking to one byte keeps the output to two digits, for example 0xA gives "0A".
  std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
  return text;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string s = "[";
  // For example, bytes {1, 0xAB} give "[01 AB]".
  for (size_t i = 0; i < bytes.size(); ++i) s += (i ? " " : "") + Hex(bytes[i]);
  return s + "]";
}

std::string Quoted(std::span<const uint8_t> text) {
  std::string s = "\"";
  for (uint8_t c : text) {
    // A quote and a backslash are escaped, printable ASCII is kept, and every other byte becomes
    // \xNN, so any text prints on one ASCII line.
    if (c == '"' || c == '\\')
      s += std::string("\\") + static_cast<char>(c);
    else if (c >= 0x20 && c <= 0x7E)
      s += static_cast<char>(c);
    else
      s += "\\x" + Hex(c);
  }
  return s + "\"";
}

std::string Point(PPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string Rect(PRect r) { return Point({r.x1, r.y1}) + "-" + Point({r.x2, r.y2}); }

// Words as one number, or as a list when there are not exactly one.
std::string WordList(const std::vector<uint16_t>& words) {
  std::string items;
  for (size_t i = 0; i < words.size(); ++i) items += (i ? " " : "") + std::to_string(words[i]);
  // For example, {5} gives "5", {} gives "[]", and {1, 2} gives "[1 2]".
  return words.size() == 1 ? items : "[" + items + "]";
}

// The fields of one record as " name=value" items.
class Line {
 public:
  void Put(std::string_view name, const std::string& value) {
    text_ += " ";
    text_ += name;
    text_ += "=";
    text_ += value;
  }
  void Put(std::string_view name, unsigned number) { Put(name, std::to_string(number)); }
  const std::string& text() const { return text_; }

  void operator()(const End&) {}
  void operator()(const Start&) {}
  void operator()(const TimeBase& r) { Put("tb", r.tb); }
  void operator()(const CompilerName& r) { Put("str", Quoted(r.str)); }
  void operator()(const SourceFilename& r) {
    Put("n", r.n);
    Put("str", Quoted(r.str));
  }
  void operator()(const AllocatePalette& r) { Put("pal", WordList(r.pal)); }
  void operator()(const FreePalette& r) { Put("pal", WordList(r.pal)); }
  void operator()(const FreeScreen& r) { Put("scr", WordList(r.scr)); }
  // One screen description is listed as its three fields, any other number
  // as a list of number:WxH/transparent items.
  void operator()(const AllocateScreen& r) {
    if (r.screens.size() == 1) {
      const ScreenDescription& d = r.screens[0];
      Put("scr", d.number);
      Put("size", std::to_string(d.width) + "x" + std::to_string(d.height));
      Put("transparent", d.transparent);
      return;
    }
    std::string list;
    for (const ScreenDescription& d : r.screens)
      list += (list.empty() ? "" : " ") + std::to_string(d.number) + ":" +
              std::to_string(d.width) + "x" + std::to_string(d.height) + "/" +
              std::to_string(d.transparent);
    Put("screens", "[" + list + "]");
  }
  void operator()(const AllocateScreenWithLoad& r) {
    Put("scr", r.scr);
    Put("pal", r.pal);
    Put("file", Quoted(r.file));
  }
  void operator()(const StorePalette& r) { Put("pal", r.pal); }
  void operator()(const StoreVRAM& r) {
    Put("scr", r.scr);
    Put("p", Point(r.p));
    // The second and third points are printed only for a record with area set.
    if (!r.area) return;
    Put("p2", Point(r.p2));
    Put("p3", Point(r.p3));
  }
  void operator()(const SetPalette& r) {
    Put("palnum", r.palnum);
    std::string list;
    for (const PaletteEntry& e : r.colors)
      list += (list.empty() ? "" : " ") + std::to_string(e.number) + ":" + Hex(e.red) +
              Hex(e.green) + Hex(e.blue);
    Put("colors", "[" + list + "]");
  }
  void operator()(const MergePalette& r) {
    Put("pal1", r.pal1);
    Put("pal2", r.pal2);
    Put("palout", r.palout);
    Put("pal1s", r.pal1s);
    Put("pal1m", r.pal1m);
    Put("pal1out", r.pal1out);
    Put("pal2s", r.pal2s);
    Put("pal2m", r.pal2m);
    Put("pal2out", r.pal2out);
    Put("per1", r.per1);
    Put("per2", r.per2);
  }
  void operator()(const CopyPalette& r) {
    Put("src", r.src);
    Put("dest", r.dest);
  }
  void operator()(const CopyMaskPalette& r) {
    Put("src", r.src);
    Put("dest", r.dest);
    Put("mask", HexBytes(r.mask));
  }
  void operator()(const DrawString& r) {
    Put("scr", r.scr);
    Put("mask", r.mask);
    Put("mode", r.mode);
    Put("color", r.color);
    Put("bgcolor", r.bgcolor);
    Put("p", Point(r.p));
    Put("str", Quoted(r.str));
  }
  void operator()(const DrawBoxFill& r) { Drawing(r.scr, r.mask, "rect", r.rect, r.color); }
  void operator()(const DrawLine& r) { Drawing(r.scr, r.mask, "line", r.line, r.color); }
  void operator()(const Move& r) { MoveHead(r.src, r.dest, r.mask, r.trp, r.srcr, r.destp); }
  void operator()(const MoveMask& r) {
    MoveHead(r.src, r.dest, r.mask, r.trp, r.srcr, r.destp);
    Put("masksz", std::to_string(r.width) + "x" + std::to_string(r.height));
    Put("bits", HexBytes(r.bits));
  }
  void operator()(const Debug& r) {
    Put("file", r.file);
    Put("line", r.line);
  }
  void operator()(const Unique& r) { Put("bytes", HexBytes(r.bytes)); }
  void operator()(const Unknown& r) { Put("bytes", HexBytes(r.bytes)); }

 private:
  void Drawing(unsigned scr, unsigned mask, std::string_view shape, PRect r, unsigned color) {
    Put("scr", scr);
    Put("mask", mask);
    Put(shape, Rect(r));
    Put("color", color);
  }
  void MoveHead(unsigned src, unsigned dest, unsigned mask, unsigned trp, PRect srcr,
                PPoint destp) {
    Put("src", src);
    Put("dest", dest);
    Put("mask", mask);
    Put("trp", trp);
    Put("srcr", Rect(srcr));
    Put("destp", Point(destp));
  }

  std::string text_;
};

std::string Describe(const Record& r) {
  Line line;
  // An Unknown record's fields hold only its bytes, so its code is printed first.
  if (std::holds_alternative<Unknown>(r.fields)) line.Put("code", "0x" + Hex(r.code));
  std::visit(line, r.fields);
  if (!r.extra.empty()) line.Put("extra", HexBytes(r.extra));
  std::string text = r.name + line.text();
  // A rule after each Start record makes it easy to spot in the listing.
  if (std::holds_alternative<Start>(r.fields)) text += " ========================================";
  return text;
}

// The tick of the song's time 0 in `file`: its first start record's, else
// its first data record's; 0 when it has none (or is damaged before it).
uint64_t SongOrigin(std::span<const uint8_t> file) {
  std::string ignored;
  // The reporter writes into a string that is thrown away; errors are reported by the listing's
  // own reader.
  StringReporter reporter(ignored);
  Reader reader(file, reporter);
  if (!reader.Prologue()) return 0;
  std::optional<uint64_t> first;
  for (Record r; reader.Next(r);) {
    if (r.block != Block::Data) continue;
    // The first Start in the data block wins, even when data records come before it.
    if (std::holds_alternative<Start>(r.fields)) return r.tick;
    if (!first) first = r.tick;
  }
  return first.value_or(0);
}

}  // namespace

bool ListPlm(std::span<const uint8_t> file, std::ostream& out, std::string& error,
             const song::MeasureMap* measures) {
  StringReporter reporter(error);
  Reader reader(file, reporter);
  // A file whose prologue fails is not listed at all.
  if (!reader.Prologue()) return false;
  out << "magic \"" << kMagicText << "\" version " << kFormatVersion << "\n-- header block\n";
  const uint64_t origin = measures ? SongOrigin(file) : 0;
  // The timebase stays 48 until a header-block TimeBase above 0 arrives; a 0 is ignored.
  int64_t timebase = 48;
  Record r;
  while (reader.Next(r)) {
    const TimeBase* tb = std::get_if<TimeBase>(&r.fields);
    if (tb && r.block == Block::Header && tb->tb > 0) timebase = tb->tb;
    if (r.block == Block::Data) {
      out << r.tick << ' ';
      // Ticks before the origin have no measure position and print "-" instead. For example, with
      // an origin of 96, tick 192 is placed at 96 ticks in.
      if (measures && r.tick < origin) out << "- ";
      if (measures && r.tick >= origin)
        out << song::FormatPlace(measures->PositionOf(int64_t(r.tick - origin), timebase)) << ' ';
      out << '+' << r.delta << ' ';
    }
    out << Describe(r) << '\n';
    // The divider comes right after the header block's End record.
    if (r.block == Block::Header && std::holds_alternative<End>(r.fields))
      out << "-- data block\n";
  }
  // Lines before any damage have already been printed; the result says only whether the reader
  // found the file damaged.
  return !reader.damaged();
}

}  // namespace plm::dump
