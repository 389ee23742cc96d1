// Fuzz entry point: a words file of plmlyrics held in memory, its encoding
// judged and converted to either script encoding, its lines read and laid
// on a short melody with a rest in it, and the result written as a script.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.h"
#include "tests/smf_builder.h"
#include "tools/plmlyrics/alignment.h"
#include "tools/plmlyrics/script_writer.h"
#include "tools/plmlyrics/text_encoding.h"
#include "tools/plmlyrics/words_file.h"

namespace {

using namespace plm::lyrics;

// The song of every run: 4/4 then 3/4, eight notes, a rest after the
// fifth, one of them a chord.
const plm::song::Song& Melody() {
  static const plm::song::Song song = [] {
    plm::smfbuild::Track conductor;
    conductor.TimeSignature(0, 4, 2).TimeSignature(384, 3, 2).EndOfTrack(0);
    plm::smfbuild::Track melody;
    for (int i = 0; i < 8; ++i) {
      melody.NoteOn(i == 5 ? 96 : 0, 0, 60 + i, 100);
      if (i == 2) melody.NoteOn(0, 0, 72, 100).NoteOff(10, 0, 72);
      melody.NoteOff(i == 2 ? 86 : 96, 0, 60 + i);
    }
    melody.EndOfTrack(0);
    const plm::smfbuild::Bytes bytes =
        plm::smfbuild::SmfFile(1, 96).Add(conductor).Add(melody).Build();
    return *plm::song::Song::Read(bytes);
  }();
  return song;
}

std::vector<Onset> Onsets(const plm::song::Song& song) {
  std::vector<Onset> onsets;
  for (const plm::song::Event& e : song.tracks()[1].events) {
    if (e.StartsNote() && (onsets.empty() || onsets.back().tick != e.tick)) {
      onsets.push_back({e.tick, e.tick + 90});
    }
  }
  return onsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const plm::song::Song& song = Melody();
  const std::vector<Onset> onsets = Onsets(song);
  for (ScriptEncoding to : {ScriptEncoding::kShiftJis, ScriptEncoding::kUtf8}) {
    int replaced = 0;
    const std::string text = ConvertText(bytes, GuessEncoding(bytes), to, &replaced);
    const std::vector<WordLine> words = ReadWords(text, to);
    const Alignment aligned = Align(words, onsets, song.division(), song.measure_map());
    WriteScript(aligned.lyrics, song, {{"fuzz"}, to});
  }
  // Read as Shift-JIS bytes without conversion too: any byte may follow a
  // lead byte, and the last byte may be one.
  ReadWords(bytes, ScriptEncoding::kShiftJis);
  return 0;
}
