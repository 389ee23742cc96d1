// Compiler: one compilation of one EPL script into one PLM file.
//
// It owns the source reader (the script with its includes, and the
// tokenizer) and the PLM writer, holds the song timing read from the MIDI
// file, and keeps the compiler's model of the player: time, pages, mask,
// text window. The statement parser, its argument helpers and every command
// handler are member functions working on that model; they live in
// plmc/parse and plmc/commands.
//
// Console text: every message is UTF-8 and goes through DisplayMessage,
// which starts it on a new line and converts it for the console. Script
// bytes quoted in a message are converted from Shift-JIS when the message
// is built.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/replacing_file.h"
#include "plmc/commands/random.h"
#include "plmc/commands/text_window.h"
#include "plmc/diag/error.h"
#include "plmc/driver/report.h"
#include "song/timing.h"
#include "plmc/source/source.h"
#include "plm/format/geometry.h"
#include "plmc/writer/pwrdout.h"

class Compiler {
 public:
  // Prints "Reading <in>...", reads the script and all its includes,
  // reads the MIDI file (whose absence is only reported) and creates the
  // output file. Raises Error when the script cannot be read, when the output
  // would overwrite one of the inputs, and when the output file cannot be
  // created; nothing is written then. The PLM file is written to a
  // temporary file beside it, which CloseOutput puts in its place: until
  // then an old file of that name stays as it was. `utf8` reads every
  // script file as UTF-8 (ScriptEncoding::Utf8). With `smf_required` (the
  // song was named on the command line) a MIDI file that cannot be read
  // raises Error after its report line, before the output is created.
  Compiler(const char* in, const char* out, const char* smf, bool db, bool utf8 = false,
           bool smf_required = false);
  // The same for a script already read (from memory, for tests and
  // fuzzing); prints no "Reading" line.
  Compiler(std::unique_ptr<SourceFiles> in, const char* out, const char* smf, bool db);
  virtual ~Compiler();
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // Reports the diagnostics of reading the script (SourceFiles::ReadErrors),
  // then compiles the whole script unless they were too many; returns the
  // number of errors, theirs included. A lexical error in the script's
  // first token escapes as Error. After errors, a warning suggests /U when
  // a script file read as Shift-JIS looked like UTF-8
  // (SourceFiles::LooksLikeUtf8).
  int Execute();

  // Completes and closes the output file and puts it in place of the old
  // one. On a write failure prints a message naming the file, keeps the
  // old file and returns false.
  bool CloseOutput();

  // The files the compilation read, by the names they were opened by: the
  // script and its includes, the song, the pictures it converted (or
  // tried to). A watch compiles again when one of them changes.
  std::vector<std::string> InputFiles() const;

  // Prints a line break, then `s` (UTF-8) as plain text.
  virtual void DisplayMessage(const char* s);
  virtual void DisplayMessage(const std::string& s);
  // Prints the report of one diagnostic, in the form `reportform` says.
  virtual void ErrorReport(const Error& err);
  // How ErrorReport prints a diagnostic: the console report with its echo
  // and caret, or one line for editors and tools. Set before Execute.
  plmc::ReportForm reportform = plmc::ReportForm::Human;

  // Statement parser and argument helpers (plmc/parse).
  int Parse();
  int GetNum(const Token* token, double def, double rl, double rh);
  const char* GetStr(const Token* token);
  void CheckEnd(const Token* token);

  // Command handlers (plmc/commands), one per command of the table, by
  // group; each takes the head of the statement's argument list.
  // The script header (header.cc).
  void _PelmorWRD(Token* top);
  // Timing (timing.cc).
  void _Start(Token* top);
  void _SetTime(Token* top);
  void _SetDelta(Token* top);
  void _Wait(Token* top);
  void _End(Token* top);
  // Pages (pages.cc).
  void _AllocatePage(Token* top);
  void _FreePage(Token* top);
  void _DisplayPage(Token* top);
  void _ActivePage(Token* top);
  // Palettes (palettes.cc).
  void _AllocatePalette(Token* top);
  void _FreePalatte(Token* top);
  void _ChangePalette(Token* top);
  void _SetPaletteAll(Token* top);
  void _SetPalette(Token* top);
  void _CopyPalette(Token* top);
  void _PaletteMix(Token* top);
  void _PaletteContrast(Token* top);
  void _Fade(Token* top);
  // Pictures (pictures.cc).
  void _LoadPicture(Token* top);
  void _DrawPicture(Token* top);
  void _DrawPictureTransparent(Token* top);
  // Drawing (drawing.cc).
  void _MaskPattern(Token* top);
  void _Line(Token* top);
  void _BoxFill(Token* top);
  void _Box(Token* top);
  void _Move(Token* top);
  void _MoveTransparent(Token* top);
  // Transition effects (effects.cc).
  void _MoveEffect(Token* top);
  // The text window (text.cc).
  void _TextWindow(Token* top);
  void _TextLocate(Token* top);
  void _TextColor(Token* top);
  void _TextMask(Token* top);
  void _TextPage(Token* top);
  void _TextMode(Token* top);
  void _TextClear(Token* top);
  void _TextPatternOFF(Token* top);
  void _TextPattern(Token* top);
  void _TextHome(Token* top);
  // Drawn text and lyrics (lyrics.cc).
  void _DrawText(Token* top);
  void _DrawLyricsRainbow(Token* top);
  void _DrawLyrics(Token* top);

  // Picture conversion (plmc/driver/picture.cc): the name under which the
  // picture `fname` (script bytes) is referred to in the PLM file. A PNG
  // file is named as it is; a BMP or GIF file is converted to a PNG file
  // beside it by bmp2png or gif2png, started without a shell, and the PNG
  // name returned (the name as written, with the extension png); any other
  // kind gives an empty string. A picture not found relative to the
  // working folder is converted where SourceFiles::FindBeside finds it
  // beside the script file that holds the text position `at` (the name's
  // argument). A conversion that
  // fails raises an error. A picture is converted once per compilation:
  // a later statement naming it prints its conversion line again and gets
  // the first outcome (the PNG name, or the same converter text and error).
  // With `convertpictures` off no converter runs and nothing is written:
  // a BMP or GIF picture that is a file gives its PNG name, one that is not
  // (missing, or a folder) the error its conversion would give.
  std::string ConvertPicture(const char* fname, int at);

  // Display tracking (plmc/commands/display.cc). Drawing on a displayed
  // page is collected into one invalid rectangle, which PaintVram lays
  // from the displayed pages into the display screen and presents at the
  // writer's current time.
  bool IsDisplayPage(int page) const;
  void Invalidate(const plm::PRect& r);
  void PaintVram();
  // What one PaintVram of a pending area writes, in the bytes the writer's
  // bound on the data counts.
  uint64_t RepaintBytes() const;

  // The bound on the data a compilation writes: the writer drops what
  // passes it, and the statement that passed it is a fatal error there.
  // Commands that know what they will write check it first, so that they
  // write nothing when it does not fit: a fatal error at the statement's
  // place.
  void CheckDataRoom(uint64_t bytes) const;

  // Text output (plmc/commands/text_out.cc, lyrics.cc). Text is laid out
  // in cells of one byte each; a Shift-JIS character takes two.
  // Lays out `text` in the window `t` from its cursor, as a text line in
  // the text mode `ton`: draws it chunk by chunk, moves the cursor and, in
  // modes 2 and 3, the time. A time past the greatest tick of the file is
  // refused with an error located at `at`.
  void TextLyricsOut(std::string_view text, TextWindow& t, int at);
  // The private text screen becomes the text page if none is chosen yet.
  void UseText();
  // Draws `text` at (x, y) on `page` without layout, with the text pattern
  // when one is set, and marks its cells for repaint.
  void DrawTextA(int page, int x, int y, int mask, int color, int bcolor,
                 const char* text);
  // Lays out `text` from pixel (tx, ty) on `page` as a text line, at time
  // `tm`; the time goes on from there with the steps of the text.
  void DrawLyrics(int page, int tm, int tx, int ty, int mk, int col,
                  const char* text, int at);
  // Moves the time on by `ticks` for timed text: repaints what was drawn,
  // then sets the time; past the greatest tick it raises at `at`.
  void AdvanceTextTime(int ticks, int at);

  // The state of a compilation. The values given here are those at its
  // start, written nowhere else: a compilation is executed once.

  // Song timing of the MIDI file.
  plm::SmfTiming timing;

  std::unique_ptr<SourceFiles> infile;
  bool pwrddone = false;  // the header command has been compiled
  int timebase = 0;       // ticks per quarter note of the PLM file
  int offset = 0;         // the header command's second argument
  plm::PRect irect;       // area drawn on displayed pages since the repaint
  bool irecte = false;    // irect holds an area
  std::unique_ptr<plm::PBinaryOut> output;
  int errors = 0;     // diagnostics of kind error or fatal so far
  bool debug = false; // debug records are written
  // BMP and GIF pictures are converted to PNG files beside them; off for a
  // compilation that only looks for the script's diagnostics (an editor's).
  bool convertpictures = true;
  int pat = -1;       // the current text pattern, -1 for none
  TextWindow tw = kTextWindowAtStart;
  int time = 0;       // PLM tick of the records of the next statement
  int oldtime = 0;    // the time last handed to the writer
  int delta = 0;      // the step of the "&" statement
  int ton = 1;        // the text output mode
  int activepage = 0; // the page drawing commands write to
  int mask = 255;     // the current mask pattern
  std::array<int, 4> displaypage = {0, -1, -1, -1};  // -1: empty slot
  // The random numbers of the transition effects, from state 1 on.
  plmc::Random random;
  // The header block of the output is still open: records collected now
  // would land in it.
  bool headeropen = true;

 protected:
  // Reports one caught diagnostic and counts it; false when compiling must
  // stop (a fatal diagnostic, or more than 20 errors).
  bool Account(const Error& err);

 private:
  void CompileStatement();
  // Warns that a script file read as Shift-JIS looked like UTF-8.
  void SuggestUtf8Switch();
  // The bound on the data passed: a fatal error at the statement's place.
  [[noreturn]] void RaiseDataLimit() const;
  void WriteDebugRecord();
  void RefuseOverwrite(const char* out, const char* smf);
  void OpenOutput(const char* out);
  // The part of construction after the script is read.
  void Prepare(const char* out, const char* smf, bool smf_required = false);

  // Time helpers of the timing commands (plmc/commands/timing.cc). Times
  // are computed in 64 bits; a time the PLM file cannot hold (outside 0 to
  // PBinaryOut::kMaxTick) is refused with an error located at `locate`.
  int64_t ToOutputTicks(int64_t miditicks) const;
  [[noreturn]] void RaiseTimeLimit(int locate) const;
  int CheckedTime(int64_t t, int locate) const;

  // The pictures group (plmc/commands/pictures.cc): the picture's PNG name,
  // refusing a kind that cannot be converted; `at` is where its name stands.
  std::string PictureName(const char* fname, int at);
  void DrawPictureWith(Token* top, bool transparent);
  // The drawing group (plmc/commands/drawing.cc): Move and its transparent
  // form.
  void MoveWith(Token* top, bool transparent);

  // The statement forms (plmc/parse).
  void ParseStep();
  void ParseTextLine();
  void ParseCall();
  void ParseStray();
  void ReadArguments();
  Token* LinkArguments();
  // `next` = the following token. While the tokenizer runs `next` is
  // marked lost, so that a lexical error leaves no dangling token behind.
  void TakeToken();
  // Raises `msg` of kind error at `locate`, or at the statement's place
  // when `locate` is negative.
  [[noreturn]] void Raise(const std::string& msg, int locate) const;
  // Where a diagnostic about a missing token points: where the scan for
  // `next` began, or the end of the text when there is none.
  int MissingAt() const;

  console::Console console_;
  std::string outname_;  // the output file's name, UTF-8, for messages
  std::string smfname_;  // the song's name, as given
  // Where `output` writes: a temporary file beside the output (or a device
  // written in place); removed unless CloseOutput put it in place.
  std::unique_ptr<files::ReplacingFile> outfile_;
  // Outcome of converting a picture, kept under the name of the file
  // converted, so that the converter runs once per picture.
  struct Conversion {
    std::string converter_text;  // what the converter printed on standard error
    std::string error;           // the error message when it failed
  };
  std::map<std::string, Conversion> conversions_;
  // Runs the converter `program_name` on the picture file `path` (`shown`
  // in messages) and tells the outcome.
  Conversion Convert(const std::string& path, const char* program_name,
                     const std::string& shown);
  // The first token of the statement about to be parsed; null at the end
  // of the script. Belongs to the source reader.
  Token* next = nullptr;
  // Where a diagnostic about the statement as a whole points (a missing
  // argument, a check of its handler, the bound on the data): the first
  // byte of a call's closing parenthesis once that is read, before that
  // the statement's first byte ("$" of a text line, "&" of a step); -1,
  // the read position, before the first statement.
  int place = -1;
  bool tokenlost = false;  // `next` was released by a failing tokenizer
  // The argument list of the statement being compiled, linked through
  // Token::next for the handler; kept between statements for its capacity.
  std::vector<Token> arglist;
  // The contents of the statement's string arguments, each followed by a
  // NUL; kept between statements for its capacity.
  std::string argtext;
  // Index into the line table of the line of the last debug record:
  // statements only move forward, so the next one is found from here.
  std::size_t debugline = 0;
};
