// plmnotes SONG.mid: lists the notes of a song in a script's terms, or the
// table of its tracks (notes.h). Bad input gives one line on stderr and
// exit status 1. --help, -h and --version are answered as in every program
// of the tool chain.
#include <clocale>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program_text.h"
#include "common/version.h"
#include "song/song.h"
#include "song/song_file.h"
#include "tools/plmnotes/notes.h"

namespace {

// The banner and usage that AnswerInfoOption prints for --help, -h and --version. The usage also
// goes to stderr when there is no argument.
constexpr plm::ProgramText kText = {
    .banner = "plmnotes (PLM show tool chain) " PLM_VERSION "\n",
    .usage =
        "usage: plmnotes [OPTION]... SONG.mid\n"
        "Lists the notes of a MIDI song in a script's terms: one line per note-on\n"
        "with its measure:beat:tick (as SetTime counts measures), its tick at 48 a\n"
        "quarter note, its length in ticks and as a step list's note value (marked\n"
        "as approximate where none is exact), key (middle C is C4), velocity, track\n"
        "and channel; lyric and text events at their places among them. Without\n"
        "--track or --channel, a table of the song's tracks to choose from.\n"
        "\n"
        "  --track N    the notes of track N (counted from 0, as the table shows)\n"
        "  --channel C  the notes of channel C (1 to 16)\n"
        "  --from M     from measure M on (counted from 1)\n"
        "  --to M       up to measure M\n"
        "  --help, --version\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  // With no argument at all, the usage is printed. The parser's "no MIDI file given" is left for a
  // command line that holds only options.
  if (argc < 2) {
    std::cerr << kText.usage;
    return 1;
  }
  // The locale comes from the environment before the console's codeset is detected.
  std::setlocale(LC_ALL, "");
  const console::Console con(console::DetectCodeset());
  plm::notes::NotesOptions o;
  std::string error;
  if (!plm::notes::ParseNotesOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
    // The message quotes arguments in the console's codeset. It is brought to UTF-8 so the whole
    // line is UTF-8, then written back in the console's codeset.
    std::cerr << con.FromUtf8("plmnotes: " + con.ToUtf8(error)) << '\n';
    return 1;
  }
  bool ok = false;
  // The listing is gathered in memory, so a refusal or an error leaves standard output empty, and
  // the text is converted once at the end.
  std::ostringstream listing;
  try {
    std::vector<std::uint8_t> bytes;
    std::optional<plm::song::Song> song;
    ok = plm::song::ReadSongFile(o.file, bytes, error);
    if (ok) {
      song = plm::song::Song::Read(bytes);
      if (!song) error = "not a MIDI file";
      ok = song.has_value();
    }
    // The && keeps *song from being read unless reading the song succeeded.
    ok = ok && plm::notes::ListNotes(*song, o, "≈", listing, error);
  } catch (const std::bad_alloc&) {
    ok = false;
    error = "not enough memory to read the song";
  }
  if (!ok) {
    std::cerr << con.FromUtf8("plmnotes: " + con.ToUtf8(o.file) + ": " + error) << '\n';
    return 1;
  }
  std::cout << con.FromUtf8(listing.str());
  std::cout.flush();
  // A failed write shows on the stream only after the flush, and it gives status 1.
  if (!std::cout) {
    std::cerr << con.FromUtf8("plmnotes: cannot write the listing") << '\n';
    return 1;
  }
  return 0;
}
