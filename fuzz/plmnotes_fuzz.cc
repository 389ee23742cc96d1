// Fuzz entry point: plmnotes' whole listing of a Standard MIDI File held
// in memory: the table of its tracks, and the notes of a track and of a
// channel in a span of measures, with the choice taken from the input's
// last bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "song/song.h"
#include "tools/plmnotes/notes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<plm::song::Song> song =
      plm::song::Song::Read(std::span<const std::uint8_t>(data, size));
  if (!song) return 0;
  const std::uint8_t last = size > 0 ? data[size - 1] : 0;
  plm::notes::NotesOptions table;
  plm::notes::NotesOptions track;
  track.track = last % 4;
  track.from = 1 + last % 3;
  track.to = 2 + last % 7;
  plm::notes::NotesOptions channel;
  channel.channel = 1 + last % 16;
  for (const plm::notes::NotesOptions& o : {table, track, channel}) {
    std::ostringstream out;
    std::string error;
    plm::notes::ListNotes(*song, o, "~", out, error);
  }
  return 0;
}
