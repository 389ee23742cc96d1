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

struct SystemFunctionTable {
  const char* name;
  void (Compiler::*func)(Token* top);
  const char* summary;
};

inline constexpr SystemFunctionTable kSystemFunctions[] = {
    {"PelmorWRD", &Compiler::_PelmorWRD, "script header: ver, offset?"},
    {"Start", &Compiler::_Start, "write the records so far as a run"},
    {"SetTime", &Compiler::_SetTime, "time = start of measure + tick: measure, tick?"},
    {"Time", &Compiler::_SetTime, "as SetTime"},
    {"SetDelta", &Compiler::_SetDelta, "step of \"&\": delta"},
    {"Delta", &Compiler::_SetDelta, "as SetDelta"},
    {"Wait", &Compiler::_Wait, "time += step: step"},
    {"End", &Compiler::_End, "time = one tick before the song's end"},
};

inline constexpr std::span<const SystemFunctionTable> sysfunctable{
    kSystemFunctions};
