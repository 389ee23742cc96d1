# Writes a C++ source file that holds the language reference:
#   cmake -DINPUT=docs/commands.md -DOUTPUT=reference_text.cc -P embed_reference.cmake
# The text goes in as byte values on one line, so that no character of it
# needs escaping; BuiltInReference() returns it.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.new
"// Written by embed_reference.cmake from docs/commands.md; do not edit.
#include \"tools/plmc-lsp/reference.h\"

namespace plmlsp {
namespace {
constexpr unsigned char kText[${size} + 1] = {${bytes}0};
}  // namespace

std::string_view BuiltInReference() { return {reinterpret_cast<const char*>(kText), ${size}}; }

}  // namespace plmlsp
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
