// Fuzz entry point: a GNU Unifont .hex font held in memory, read as the
// players read the font of a show's text, and the glyphs of the code
// points its lines name and of a few others looked up.
#include <cstdint>
#include <string>

#include "tools/plmview/glyphs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plm::view::Font font;
  if (!font.LoadText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (char32_t code : {char32_t(0), char32_t(0x41), char32_t(0x3042), char32_t(0xFFFF),
                        char32_t(0x10000), char32_t(0x1F600), char32_t(0xFFFFFFFF)})
    (void)font.Find(code);
  // Every code point a line of the input starts with.
  char32_t code = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = char(data[i]);
    if (c == ':') (void)font.Find(code);
    if (c == '\n' || c == ':') {
      code = 0;
    } else if (c >= '0' && c <= '9') {
      code = code << 4 | char32_t(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      code = code << 4 | char32_t(c - 'A' + 10);
    }
  }
  return 0;
}
