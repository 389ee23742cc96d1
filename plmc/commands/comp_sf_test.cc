// The command table as a whole.
#include "plmc/commands/comp_sf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string Lower(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*s))));
  return out;
}

TEST(CommandTableTest, RowsAreWellFormed) {
  ASSERT_FALSE(sysfunctable.empty());
  // The header rule depends on the header command being row 0.
  EXPECT_STREQ(sysfunctable[0].name, "PelmorWRD");
  EXPECT_EQ(sysfunctable[0].func, &Compiler::_PelmorWRD);
  std::set<std::string> names;
  for (const SystemFunctionTable& row : sysfunctable) {
    ASSERT_NE(row.name, nullptr);
    EXPECT_NE(row.func, nullptr) << row.name;
    ASSERT_NE(row.summary, nullptr);
    EXPECT_NE(row.summary[0], '\0') << row.name;
    EXPECT_NE(row.name[0], '@') << row.name;
    // Names are matched without regard to case, so they must differ in more.
    EXPECT_TRUE(names.insert(Lower(row.name)).second) << row.name;
  }
}

// Each alias calls the handler of the command it stands for.
TEST(CommandTableTest, NamesCallTheirHandlers) {
  struct Case {
    const char* name;
    void (Compiler::*func)(Token*);
  };
  const Case cases[] = {
      {"Start", &Compiler::_Start},       {"SetTime", &Compiler::_SetTime},
      {"Time", &Compiler::_SetTime},      {"SetDelta", &Compiler::_SetDelta},
      {"Delta", &Compiler::_SetDelta},    {"Wait", &Compiler::_Wait},
      {"End", &Compiler::_End},
      {"AllocPage", &Compiler::_AllocatePage},
      {"AllocPalette", &Compiler::_AllocatePalette},
      {"DPage", &Compiler::_DisplayPage},
      {"APage", &Compiler::_ActivePage},
      {"PMix", &Compiler::_PaletteMix},
      {"PALCHG", &Compiler::_ChangePalette},
      {"DrawPictureTransparent", &Compiler::_DrawPictureTransparent},
      {"FreePalatte", &Compiler::_FreePalatte},
      {"MaskPattern", &Compiler::_MaskPattern},
      {"Mask", &Compiler::_MaskPattern},
      {"MoveTransparent", &Compiler::_MoveTransparent},
      {"TMove", &Compiler::_MoveTransparent},
      {"Move", &Compiler::_Move},
      {"Locate", &Compiler::_TextLocate},
      {"Color", &Compiler::_TextColor},
      {"TMode", &Compiler::_TextMode},
      {"TCls", &Compiler::_TextClear},
      {"THome", &Compiler::_TextHome},
  };
  for (const Case& c : cases) {
    const SystemFunctionTable* found = nullptr;
    for (const SystemFunctionTable& row : sysfunctable) {
      if (std::string(row.name) == c.name) found = &row;
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->func, c.func) << c.name;
  }
}

// Show authors learn the commands from the language reference: every name
// of the table, aliases included, has its place there, as a word of its own.
TEST(CommandTableTest, EveryNameIsInTheLanguageReference) {
  std::ifstream f(COMMANDS_DOC);
  ASSERT_TRUE(f) << COMMANDS_DOC;
  std::string doc{std::istreambuf_iterator<char>(f), {}};
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (const SystemFunctionTable& row : sysfunctable) {
    std::string name = row.name;
    bool found = false;
    for (std::size_t at = doc.find(name); at != std::string::npos && !found;
         at = doc.find(name, at + 1)) {
      bool before = at > 0 && word(doc[at - 1]);
      bool after = at + name.size() < doc.size() && word(doc[at + name.size()]);
      found = !before && !after;
    }
    EXPECT_TRUE(found) << row.name << " is not in docs/commands.md";
  }
}

}  // namespace
