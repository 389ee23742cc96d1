// plmlyrics SONG.mid (--kar | --lyrics WORDS.txt --track N [--channel C])
// [--encoding NAME] [--utf8] [-o OUT.epl]: writes an EPL script whose text
// lines show the lyrics of a song, each syllable at its tick: the
// syllables a karaoke file carries, or a words file laid on the notes of a
// melody track. Bad input gives one line on standard error, exit status 1
// and no output; mismatches between words and notes are reported, one line
// each, and the script is written. Without arguments the usage text goes to
// standard error.
#include <clocale>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_identity.h"
#include "common/program_text.h"
#include "common/replacing_file.h"
#include "common/unique_file.h"
#include "common/version.h"
#include "song/song.h"
#include "tools/plmlyrics/alignment.h"
#include "tools/plmlyrics/karaoke.h"
#include "tools/plmlyrics/melody.h"
#include "tools/plmlyrics/script_writer.h"
#include "tools/plmlyrics/words_file.h"

namespace {

using namespace plm::lyrics;

// The banner and usage text that AnswerInfoOption in main answers with; main also prints the usage
// when no arguments are given.
constexpr plm::ProgramText kText = {
    .banner = "plmlyrics (PLM show tool chain) " PLM_VERSION "\n",
    .usage =
        "usage: plmlyrics SONG.mid --kar [--encoding NAME] [--utf8] [-o OUT.epl]\n"
        "       plmlyrics SONG.mid --lyrics WORDS.txt --track N [--channel C]\n"
        "                 [--encoding NAME] [--utf8] [-o OUT.epl]\n"
        "  --kar              the song's own lyric events, or its .kar text events\n"
        "  --lyrics WORDS.txt the words, syllables split by |, laid on a melody\n"
        "  --track N          the melody's track, counted from 0 in the file\n"
        "  --channel C        only the notes of channel C (1 to 16) of that track\n"
        "  --encoding NAME    the encoding of the song's text or the words file\n"
        "                     (sjis, utf-8, cp1252, latin1, ...); judged when left out\n"
        "  --utf8             write the script in UTF-8 with the byte order mark\n"
        "                     instead of Shift-JIS\n"
        "  -o OUT.epl         the script to write; standard output without it\n",
};

// `track` stays -1 when not given, which ParseOptions uses to demand --track with --lyrics;
// `channel` is stored from 0, one less than the user's number.
struct Options {
  std::string song;
  bool kar = false;
  std::string words;
  int track = -1;
  int channel = -1;  // 0 to 15, or -1 for every channel
  std::string encoding;
  bool utf8 = false;
  std::string output;
};

// A run that cannot go on: the one line to print.
struct Failure {
  // Thrown from anywhere under Run and caught in main, which prints "plmlyrics: " and the message
  // and exits with status 1.
  std::string message;
};

// std::stol skips leading whitespace and takes a sign; the whole string must be used, so "3x" is
// refused, and a stol failure leaves used at 0 so it is refused too. "--channel 17" gives
// "--channel needs a number from 1 to 16, not '17'".
int Number(const std::string& option, const std::string& value, int low, int high) {
  std::size_t used = 0;
  long n = -1;
  try {
    n = std::stol(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || value.empty() || n < low || n > high) {
    throw Failure{option + " needs a number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not '" + value + "'"};
  }
  return static_cast<int>(n);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i so that the value is not read again as an argument; a value starting with "-" is
    // taken as it is.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw Failure{arg + " needs a value"};
      return argv[++i];
    };
    if (arg == "--kar") {
      o.kar = true;
    } else if (arg == "--lyrics") {
      o.words = value();
    } else if (arg == "--track") {
      o.track = Number(arg, value(), 0, 65535);
    } else if (arg == "--channel") {
      o.channel = Number(arg, value(), 1, 16) - 1;
    } else if (arg == "--encoding") {
      o.encoding = value();
    } else if (arg == "--utf8") {
      o.utf8 = true;
    } else if (arg == "-o") {
      o.output = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Failure{"unknown option " + arg};
    } else if (o.song.empty()) {
      o.song = arg;
    } else {
      throw Failure{"one song only: " + arg};
    }
  }
  if (o.song.empty()) throw Failure{"no song named"};
  // Fails when both or neither are given.
  if (o.kar == !o.words.empty()) throw Failure{"give either --kar or --lyrics WORDS.txt"};
  if (!o.words.empty() && o.track < 0) throw Failure{"--lyrics needs --track N"};
  if (o.kar && (o.track >= 0 || o.channel >= 0)) {
    throw Failure{"--track and --channel go with --lyrics"};
  }
  return o;
}

// Songs and words files are read whole; a file past this size (a device
// that never ends) is refused.
constexpr std::size_t kLargestInput = std::size_t{64} << 20;

std::string ReadFile(const std::string& name) {
  // Cleared so the message reports what fopen itself set.
  errno = 0;
  files::UniqueFile file(std::fopen(name.c_str(), "rb"));
  if (!file) throw Failure{name + ": cannot read: " + std::strerror(errno)};
  std::string bytes;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0) {
    bytes.append(buf, n);
    // Checked after each chunk, so reading stops at most one buffer past the limit.
    if (bytes.size() > kLargestInput) throw Failure{name + ": larger than 64 MiB"};
  }
  if (std::ferror(file.get())) {
    // EIO stands in when the read failed without setting errno.
    throw Failure{name + ": cannot read: " + std::strerror(errno != 0 ? errno : EIO)};
  }
  return bytes;
}

// Text from the command line for a script comment: printable ASCII, the
// rest as "?", so that the comment reads the same in either encoding.
std::string CommentText(const std::string& text) {
  std::string out;
  // A byte of 0x80 or more fails the test whether char is signed (negative) or unsigned (above
  // 0x7E), so it too becomes "?".
  for (char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return out;
}

// Messages can quote syllables in the script's encoding; they are turned into the terminal's
// codeset, UTF-8 text having its control characters masked first.
std::string PrintableText(const std::string& text, ScriptEncoding encoding,
                          const console::Console& console) {
  if (encoding == ScriptEncoding::kShiftJis) return console.FromSjis(text);
  return console.FromUtf8(console::MaskControls(text));
}

void WriteOutput(const std::string& name, const std::string& script) {
  if (name.empty()) {
    std::cout << script;
    // Flushed here so that a failed write is seen before Run returns 0.
    std::cout.flush();
    if (!std::cout) throw Failure{"cannot write the script on standard output"};
    return;
  }
  try {
    // The script goes to the path ReplacingFile gives, and Commit is reached only after the stream
    // closed without error.
    files::ReplacingFile file(name);
    errno = 0;
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    // close flushes the stream, so a failure of the last write shows here as well.
    if (!out) {
      throw Failure{name + ": cannot write" +
                    (errno != 0 ? ": " + std::string(std::strerror(errno)) : "")};
    }
    file.Commit();
  } catch (const files::ReplaceError& e) {
    throw Failure{e.what()};
  }
}

int Run(int argc, char** argv, const console::Console& console) {
  const Options o = ParseOptions(argc, argv);
  std::string encoding;
  // The encoding name is checked before any file is read.
  if (!o.encoding.empty()) {
    const std::optional<std::string> name = InputEncodingName(o.encoding);
    if (!name) throw Failure{"unknown encoding '" + o.encoding + "'"};
    encoding = *name;
  }
  const ScriptEncoding to = o.utf8 ? ScriptEncoding::kUtf8 : ScriptEncoding::kShiftJis;
  // The script must not take the place of what it is made from.
  for (const std::string& input : {o.song, o.words}) {
    // Checked before anything is read or written; the words name is empty with --kar and skipped.
    if (!o.output.empty() && !input.empty() && files::SameFile(o.output, input)) {
      throw Failure{o.output + ": the script would replace its input " + input};
    }
  }

  const std::string bytes = ReadFile(o.song);
  const std::optional<plm::song::Song> song = plm::song::Song::Read(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!song) throw Failure{o.song + ": not a Standard MIDI File"};

  ScriptHead head;
  head.encoding = to;
  Lyrics lyrics;
  int replaced = 0;
  if (o.kar) {
    std::optional<KaraokeResult> read = ReadKaraoke(*song, encoding, to);
    if (!read) throw Failure{o.song + ": the song has no lyric events nor .kar text events"};
    head.about = {"Lyrics of " + CommentText(o.song) + ", from its " + read->source +
                  ", timed by plmlyrics."};
    lyrics = std::move(read->lyrics);
    replaced = read->replaced;
  } else {
    const int tracks = static_cast<int>(song->tracks().size());
    // With 3 tracks and --track 5 the message ends "no track 5 (the song has 3 tracks, 0 to 2)".
    if (o.track >= tracks) {
      const std::string has = tracks == 0   ? "no tracks"
                              : tracks == 1 ? "1 track, 0"
                                            : std::to_string(tracks) + " tracks, 0 to " +
                                                  std::to_string(tracks - 1);
      throw Failure{o.song + ": no track " + std::to_string(o.track) + " (the song has " + has +
                    ")"};
    }
    const std::vector<Onset> onsets = MelodyOnsets(song->tracks()[o.track], o.channel);
    // An empty onset list is refused before the words file is read.
    if (onsets.empty()) {
      throw Failure{o.song + ": track " + std::to_string(o.track) + " has no notes" +
                    (o.channel >= 0 ? " on channel " + std::to_string(o.channel + 1) : "")};
    }
    const std::string text = ReadFile(o.words);
    // A named encoding wins, then a UTF-8 byte order mark, then a guess; the text is converted to
    // the script's encoding before ReadWords, which is told that encoding.
    const std::string from = !encoding.empty()                ? encoding
                             : text.starts_with("\xEF\xBB\xBF") ? "UTF-8"
                                                                : GuessEncoding(text);
    const std::vector<WordLine> words = ReadWords(ConvertText(text, from, to, &replaced), to);
    if (words.empty()) throw Failure{o.words + ": no syllables"};
    // Mismatches are printed but do not stop the run: the script is still written and the exit
    // status stays 0.
    Alignment aligned = Align(words, onsets, song->division(), song->measure_map());
    for (const Mismatch& m : aligned.mismatches) {
      // A column of 0 is left out, so a whole-line report reads "WORDS.txt:3: ...".
      std::cerr << "plmlyrics: " << o.words << ":" << m.line
                << (m.column > 0 ? ":" + std::to_string(m.column) : "") << ": "
                << PrintableText(m.message, to, console) << '\n';
    }
    head.about = {"Lyrics of " + CommentText(o.song) + ": the words of " + CommentText(o.words) +
                  " on the notes of track " + std::to_string(o.track) +
                  (o.channel >= 0 ? ", channel " + std::to_string(o.channel + 1) : "") +
                  ", timed by plmlyrics."};
    lyrics = std::move(aligned.lyrics);
  }
  // `replaced` comes from the .kar reading or from the words conversion, whichever ran.
  if (replaced > 0) {
    std::cerr << "plmlyrics: warning: " << replaced
              << (replaced == 1 ? " character" : " characters")
              << " that Shift-JIS cannot hold or that could not be read written as ?\n";
  }
  WriteOutput(o.output, WriteScript(lyrics, *song, head));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Info options are answered before the check for arguments, so they work alone.
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  if (argc < 2) {
    std::cerr << kText.usage;
    return 1;
  }
  // Set before the console is made, so DetectCodeset runs under the user's locale.
  std::setlocale(LC_ALL, "");
  const console::Console console(console::DetectCodeset());
  try {
    return Run(argc, argv, console);
  } catch (const Failure& f) {
    std::cerr << "plmlyrics: " << f.message << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "plmlyrics: not enough memory\n";
  }
  return 1;
}
