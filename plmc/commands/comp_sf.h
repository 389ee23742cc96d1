// The command table: every command a script can call, by name, with its
// handler and a one-line summary of its parameters. Lookup (plmc/parse)
// and any listing come from these rows.
//
// Names are matched without regard to ASCII case, and a script may write
// any name with a leading "@". Row 0 must stay the header command: until it
// has run, a call of any name fails on row 0. An alias is a second row with
// another name and the same handler.
//
// Parameter notation of the summaries: "x?" may be left off the end of the
// list; "x..." repeats.
#pragma once

#include <span>

#include "plmc/driver/compile.h"

// One row of the command table: a name, the Compiler member that compiles a call of it, and the
// summary shown in listings. It is a plain aggregate of pointers, so the whole table can be a
// constexpr array built at compile time.
struct SystemFunctionTable {
  const char* name;
  // A pointer to a Compiler member function. It needs a Compiler object to be called and takes a
  // Token pointer. An alias row stores the very same pointer as the command it stands for.
  void (Compiler::*func)(Token* top);
  // Where a colon appears, the text after it lists the parameters in the notation of the file
  // header. An alias reads "as" followed by the name of its command.
  const char* summary;
};

// A new command is a new row with a Compiler handler. Keep PelmorWRD first. Choose a name that no
// existing row has in any ASCII case, and that appears as a word of its own in the language
// reference, since comp_sf_test checks both.
inline constexpr SystemFunctionTable kSystemFunctions[] = {
    {"PelmorWRD", &Compiler::_PelmorWRD, "script header: ver, offset?"},
    {"AllocatePage", &Compiler::_AllocatePage,
     "allocate a page: number, width?, height?, transparent?"},
    {"AllocPage", &Compiler::_AllocatePage, "as AllocatePage"},
    {"FreePage", &Compiler::_FreePage, "free pages: page, page..."},
    {"FreePalatte", &Compiler::_FreePalatte, "free palettes: pal, pal..."},
    {"AllocatePalette", &Compiler::_AllocatePalette, "allocate palettes: pal, pal..."},
    {"AllocPalette", &Compiler::_AllocatePalette, "as AllocatePalette"},
    {"LoadPicture", &Compiler::_LoadPicture,
     "load a picture into a new page: number, pal, fname"},
    {"DrawPicture", &Compiler::_DrawPicture,
     "copy a part of a picture to the active page: fname, gx1, gy1, gx2, gy2, xx, yy, pal?"},
    {"DrawPictureTransparent", &Compiler::_DrawPictureTransparent,
     "as DrawPicture, skipping the transparent colour"},
    {"DisplayPage", &Compiler::_DisplayPage, "pages shown: page, page?, page?, page?"},
    {"DPage", &Compiler::_DisplayPage, "as DisplayPage"},
    {"ActivePage", &Compiler::_ActivePage, "page drawn on: page"},
    {"APage", &Compiler::_ActivePage, "as ActivePage"},
    {"MaskPattern", &Compiler::_MaskPattern, "mask of later drawings: mask"},
    {"Mask", &Compiler::_MaskPattern, "as MaskPattern"},
    {"Line", &Compiler::_Line, "a line on the active page: x1, y1, x2, y2, color"},
    {"BoxFill", &Compiler::_BoxFill, "a filled box on the active page: x1, y1, x2, y2, color"},
    {"Box", &Compiler::_Box, "a box outline on the active page: x1, y1, x2, y2, color"},
    {"Fade", &Compiler::_Fade, "fade between palettes: from, to, tick, step?"},
    {"PaletteMix", &Compiler::_PaletteMix, "blend palettes: to, from1, from2, per"},
    {"PMix", &Compiler::_PaletteMix, "as PaletteMix"},
    {"PaletteContrast", &Compiler::_PaletteContrast,
     "blend two palettes into palette 0: from1, from2, per"},
    {"MoveEffect", &Compiler::_MoveEffect,
     "copy a rectangle in timed steps with a transition effect: "
     "ef, dtime, interval, x1, y1, x2, y2, xd, yd, vs, vd, trp"},
    {"MoveTransparent", &Compiler::_MoveTransparent,
     "as Move, skipping the transparent colour"},
    {"TMove", &Compiler::_MoveTransparent, "as MoveTransparent"},
    {"Move", &Compiler::_Move, "copy a rectangle between pages: x1, y1, x2, y2, xd, yd, vs, vd"},
    {"ChangePalette", &Compiler::_ChangePalette, "palette shown: pal"},
    {"PALCHG", &Compiler::_ChangePalette, "as ChangePalette"},
    {"SetPaletteAll", &Compiler::_SetPaletteAll, "all 256 entries one colour: pal, color"},
    {"SetPalette", &Compiler::_SetPalette, "set entries: pal, index, color..."},
    {"Start", &Compiler::_Start, "write the records so far as a run"},
    {"SetTime", &Compiler::_SetTime, "time = start of measure + tick: measure, tick?"},
    {"Time", &Compiler::_SetTime, "as SetTime"},
    {"SetDelta", &Compiler::_SetDelta, "step of \"&\": delta"},
    {"Delta", &Compiler::_SetDelta, "as SetDelta"},
    {"Wait", &Compiler::_Wait, "time += step: step"},
    {"TextWindow", &Compiler::_TextWindow, "text window in cells: x1, y1, x2, y2"},
    {"TextLocate", &Compiler::_TextLocate, "text cursor to a cell: x, y, color?, bcolor?"},
    {"Locate", &Compiler::_TextLocate, "as TextLocate"},
    {"TextColor", &Compiler::_TextColor, "text colours: color, bcolor?"},
    {"Color", &Compiler::_TextColor, "as TextColor"},
    {"TextMask", &Compiler::_TextMask, "mask of text lines: mask"},
    {"TextPage", &Compiler::_TextPage, "page of text lines: page"},
    {"TextMode", &Compiler::_TextMode, "timing of text lines, 0 to 3: mode"},
    {"TMode", &Compiler::_TextMode, "as TextMode"},
    {"TextClear", &Compiler::_TextClear, "clear text cells: x1?, y1?, x2?, y2?"},
    {"TCls", &Compiler::_TextClear, "as TextClear"},
    {"TextPatternOFF", &Compiler::_TextPatternOFF, "text in its colours again"},
    {"TextPattern", &Compiler::_TextPattern, "text drawn with a 16 x 16 tile: pat, x, y"},
    {"TextHome", &Compiler::_TextHome, "text cursor to the window's top-left cell"},
    {"THome", &Compiler::_TextHome, "as TextHome"},
    {"DrawText", &Compiler::_DrawText, "text on the active page: x, y, tcolor, text"},
    {"DrawLyricsRainbow", &Compiler::_DrawLyricsRainbow,
     "lyrics in a run of colours: tx, ty, tcolor, tc2, step, text"},
    {"DrawLyrics", &Compiler::_DrawLyrics,
     "lyrics timed as a text line: tx, ty, tcolor, text"},
    {"CopyPalette", &Compiler::_CopyPalette, "copy a palette: dst, src"},
    {"End", &Compiler::_End, "time = one tick before the song's end"},
};

// A view over the rows for callers that iterate or index the table without naming its array type.
// Being inline constexpr, it is one object shared by every file that includes the header. Its size
// follows the array, so a new row needs no change here.
inline constexpr std::span<const SystemFunctionTable> sysfunctable{
    kSystemFunctions};
