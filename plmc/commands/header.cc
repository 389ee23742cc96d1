// The script header command "PelmorWRD": fixes the time base, closes the
// header block of the PLM file and writes the player's start-up state.
#include <array>

#include "plm/format/plm_format.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

namespace {

// The one version of the script language.
constexpr plmc::Range kVersion{2, 2};

constexpr const char* kCompilerName =
    "Pelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]";

// The default palette: entry n has the colour code n with blue = 1,
// red = 2, green = 4.
constexpr std::array<plm::PBinaryOut::Palette, 8> kDefaultPalette = {{
    {0, 0, 0, 0},
    {1, 0, 0, 255},
    {2, 255, 0, 0},
    {3, 255, 0, 255},
    {4, 0, 255, 0},
    {5, 0, 255, 255},
    {6, 255, 255, 0},
    {7, 255, 255, 255},
}};

}  // namespace

// PelmorWRD(ver, offset?): ver 2 (empty gives 2); offset >= 0, unused.
// The header is in force as soon as its arguments are read, so a surplus
// argument leaves the script with a header but no header block closed.
void Compiler::_PelmorWRD(Token* top) {
  if (pwrddone) Raise("@PelmorWRDは複数個使えません", -1);
  DisplayMessage("Pelmor WRD mode.");
  plmc::Args a(*this, top);
  a.Num(kVersion, 2);
  timebase = 48;
  delta = 48;
  offset = a.Opt(plmc::kNonNegative, 0);
  pwrddone = true;
  a.End();

  output->CompilerName(kCompilerName);
  output->TimeBase(timebase);
  if (debug) {
    for (int i = 0; i < infile->GetSources(); ++i) {
      output->SourceFilename(i, infile->GetSourceFilename(i));
    }
  }
  output->End();
  headeropen = false;

  using Screen = plm::PBinaryOut::VScreenDescription;
  const Screen screens[] = {
      Screen(plm::kDisplayScreen, {640, 480}, 0),
      Screen(plm::kPatternScreen, {640, 16}, 0),
      Screen(0, {640, 480}, 0),  // page 0
      Screen(plm::kLyricScreen, {640, 16}, 0),
  };
  output->AllocateScreen(screens, 4);
  output->AllocatePalette(plm::kFadePalette);
  output->AllocatePalette(0);
  output->SetPalette(0, kDefaultPalette.data(),
                     static_cast<int>(kDefaultPalette.size()));
  output->StorePalette(0);
}
