// The text listing of a PLM event file, as printed by plmdump.
//
// Format, one item a line:
//   magic "Pelmor WRD" version 1
//   -- header block
//   <Name> <field>=<value> ...            header records, in file order
//   -- data block
//   <tick> +<delta> <Name> <field>=<value> ...
// The tick is the sum of the deltas from the start of the data block. Start
// records end in a row of '=' so that runs stand out. Values: numbers in
// decimal (16-bit fields unsigned), points (x,y), rectangles (x1,y1)-(x2,y2),
// sizes WxH, texts in double quotes with '"', '\' and bytes outside
// 0x20-0x7E escaped (\" \\ \xHH), byte strings as [HH HH ...], lists as
// [a b ...] when they do not hold exactly one item (screen descriptions in
// a list as number:WxH/transparent). Bytes a record holds
// beyond its fields follow as extra=[...]; an unknown code lists as
// Unknown code=0xHH bytes=[...].
//
// With a song's measure map, each data record's place in the song follows
// its tick: <tick> <measure>:<beat>:<tick> +<delta> ..., measure and beat
// counted from 1 as a script's SetTime counts measures, the tick into the
// beat at the file's time base (its TimeBase record; 48 without one). Song
// time 0 is the first start record's tick (the first data record's when
// there is none), as a player starts the song there; records before it
// show "-" for their place.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "song/measures.h"

namespace plm::dump {

// Lists `file` on `out`. Returns true when the file is sound. On damaged
// input it stops at the first problem, leaves what it listed so far on
// `out` and returns false with a one-line description in `error`.
bool ListPlm(std::span<const uint8_t> file, std::ostream& out, std::string& error,
             const song::MeasureMap* measures = nullptr);

}  // namespace plm::dump
