// The script text of one compilation and its tokenizer.
//
// SourceFiles reads the main script and, recursively, every file named by an
// `#include` line into one contiguous text buffer, in the order a reader
// meets the lines, and keeps a table that maps every stored line back to its
// file and line number. A position anywhere in the compiler is a byte offset
// into that buffer. The text is Shift-JIS, stored byte for byte except that
// a CR right before an LF is dropped; it is always followed by a NUL byte,
// which the tokenizer treats as the end of the text. A file that starts with
// the UTF-8 byte order mark, or every file when the compilation reads its
// scripts as UTF-8, is converted to Shift-JIS as it is read (the mark is
// dropped), so that the text is Shift-JIS all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_identity.h"
#include "plmc/diag/error.h"

namespace plmc {
class Utf8ToSjis;
}

// Token kinds. The values are fixed.
enum class TokenType : int32_t {
  Null = 0,  // an empty argument (never returned by the tokenizer)
  Number = 1,
  String = 2,
  IdentifyName = 3,
  Text = 4,  // not produced by the tokenizer
  Plus = 5,
  Minus = 6,
  Eval = 7,
  Equal = 8,
  Lt = 9,
  Gt = 10,
  LtEq = 11,
  GtEq = 12,
  NotEqual = 13,
  Multiply = 14,
  Division = 15,
  Mod = 16,
  And = 17,
  Not = 18,
  Or = 19,
  Comma = 20,
  Semicolon = 21,
  Colon = 22,
  TextStart = 23,  // "$" and the rest of its line
  Open = 24,
  Close = 25,
  OpenBlock = 26,
  CloseBlock = 27,
};

// Name of a token kind, for tests and listings.
const char* TokenName(TokenType type);

struct Token {
  TokenType type = TokenType::Null;
  int priority = 0;  // reserved; always 0
  int number = 0;    // value of a Number token
  // Identifier, string contents, text line or operator; empty for a
  // number. A view into the script text, or for a string into storage of
  // whoever made the token, where a NUL follows it.
  std::string_view str;
  // Offset where the scan for this token began, just past the token
  // before it: where a diagnostic about a missing token points.
  int locate = 0;
  // Offset of the token's first byte: where a diagnostic about the token
  // itself points.
  int start = 0;
  Token* next = nullptr;  // links for the parser's argument lists
  Token* prev = nullptr;
};

// How the script files are read: as Shift-JIS unless a file starts with
// the UTF-8 byte order mark, or every file as UTF-8.
enum class ScriptEncoding { ByMark, Utf8 };

class SourceFiles {
 public:
  // One stored line. Lines are numbered from 1 within their file, as an
  // editor numbers them: a "#" directive line is not stored, but it counts.
  struct Line {
    int source;   // index of the file the line came from
    int line;     // line number within that file
    int pointer;  // offset of the line's first byte in the text
  };

  // Identity of a file that was read (device and inode), so that the
  // compiler can refuse to write its output over one of its inputs.
  using FileIdentity = files::FileIdentity;

  // Reads `fname` and every file it includes. Raises the errors of reading
  // ("ファイルが見つかりません '%s'", the two "#include" messages and the
  // file limit) as Error. Such an Error carries no file name or line: the
  // storage they would point into goes away with the failed construction.
  // When an "#include" line led to it, it names the innermost such line
  // instead (Error::sitefname, Error::sitelineno): for a malformed one that
  // line itself, else the line that named the file being read.
  // An included name that does not exist relative to the working folder is
  // looked for relative to the folder of the file that names it
  // (FindBeside); the name as written is kept for messages and listings.
  // A folder cannot be read ("フォルダはファイルとして読めません '%s'");
  // at most 100 files are read in all (every read counts, also of a file
  // already read).
  // At most 1 GiB of text is read from all files together (a device that
  // never ends is refused with "ファイルが大きすぎます 'NAME' ..." naming
  // the file being read); `maxtext` sets another bound, for tests.
  // A UTF-8 file is converted line by line: a character Shift-JIS cannot
  // hold, and bytes that are not UTF-8, become one "?" each and an error
  // diagnostic that ReadErrors hands out (one in a "#" line, which is not
  // stored, is not reported). iconv without a converter to CP932 is an
  // error of reading.
  explicit SourceFiles(const char* fname,
                       ScriptEncoding encoding = ScriptEncoding::ByMark);
  SourceFiles(const char* fname, size_t maxtext,
              ScriptEncoding encoding = ScriptEncoding::ByMark);
  // Files served from memory instead of the file system: name → contents.
  using FileMap = std::map<std::string, std::string, std::less<>>;
  // Reads `fname` and its includes from `files`, which the caller keeps
  // alive while this object is constructed; a name that is not in it is
  // not found. Each file's identity is device 0 and its number in the map.
  SourceFiles(const char* fname, const FileMap& files,
              ScriptEncoding encoding = ScriptEncoding::ByMark);
  // Files served from memory over the file system (an editor's open
  // documents over the files on disk): a name found in `overlay`, as it is
  // or beside the file that names it (FindBeside), is read from there as
  // `overlay_encoding` says; any other name from the file system, as
  // `encoding` says. The caller keeps `overlay` alive while this object is
  // constructed. A file from memory has device 0 and its number in the map
  // as identity.
  SourceFiles(const char* fname, const FileMap& overlay, ScriptEncoding overlay_encoding,
              ScriptEncoding encoding);
  SourceFiles(const SourceFiles&) = delete;
  SourceFiles& operator=(const SourceFiles&) = delete;
  ~SourceFiles();

  // Bytes read from all files, as counted against the bound on the text.
  size_t TextRead() const { return textlimit - textbudget; }

  int GetSources() const;
  const char* GetSourceFilename(int i) const;
  // The name the file of source number `i` was opened by: its name as
  // written, or where FindBeside found it. Null when there is no such file.
  const char* GetSourcePath(int i) const;
  // Where a file named in the file `source` (a source number) is found:
  // `name` itself when it is absolute or exists relative to the working
  // folder, else `name` relative to the folder of the file `source` when
  // it exists there, else `name`.
  std::string FindBeside(const std::string& name, int source) const;
  // The source number of the first file read as Shift-JIS (without the
  // byte order mark and not all read as UTF-8) whose bytes are UTF-8
  // holding characters of more than one byte: most likely a UTF-8 script
  // that wanted reading as such. -1 when there is none.
  int LooksLikeUtf8() const { return looksutf8; }
  // A source file name as UTF-8, for a message: the script's own name was
  // typed in the console's encoding, include names are script text
  // (Shift-JIS).
  static std::string NameForMessage(std::string_view name, bool from_script);
  const std::vector<FileIdentity>& GetFileIdentities() const;

  // Offset of the tokenizer's read position.
  int GetLocate() const;
  // The line that holds offset `pos` (the last line starting at or before
  // it); none when no line is stored. Binary search over the line table.
  std::optional<Line> GetLineData(int pos) const;
  // The same for callers whose positions only grow (one call a statement):
  // the search goes on from the line index `hint`, which the caller keeps
  // from call to call (0 at first) and which is left on the line found.
  // The line goes to `line`; false when no line is stored.
  bool GetLineDataFrom(int pos, std::size_t& hint, Line& line) const {
    const std::size_t n = linecount;
    if (n == 0) return false;
    if (linestart.size() != n) BuildLineStarts();
    std::size_t i = hint;
    if (i >= n || linestart[i] > pos) i = LineIndex(pos);
    while (i + 1 < n && linestart[i + 1] <= pos) ++i;
    hint = i;
    line = LineAt(i);
    return true;
  }
  // Every line record, in text order (built on request).
  std::vector<Line> GetLines() const;
  // The whole stored text (without its terminating NUL).
  std::string_view Text() const;

  // Throws an Error with message `str` (UTF-8), kind `et`, located at
  // offset `locate`, or at the read position when `locate` is negative.
  [[noreturn]] void ErrorMessage(const std::string& str, Error::ErrType et,
                                 int locate = -1) const;
  // The diagnostics of converting UTF-8 files, in text order, each of kind
  // error and located at the "?" that took the bad character's place. They
  // could not stop the reading; the compilation reports and counts them.
  std::vector<Error> ReadErrors() const;
  // The most diagnostics of converting that are kept: a compilation stops
  // at its 21st error, and they come first. A file of nothing but bad
  // bytes costs no memory for the diagnostics it cannot report.
  static constexpr std::size_t kMaxReadErrors = 21;

  // The tokenizer. GetToken releases the current token and scans the next;
  // PeekToken returns the current token, scanning one if there is none.
  // Both return null at the end of the text and raise lexical errors.
  // The returned token belongs to this object and lives until the next
  // GetToken call (the object is reused: copy a token to keep it). Its
  // text stays valid as long as this object, except a string's contents,
  // valid until the next string is scanned.
  // A lexical error is located at the offending byte and leaves no current
  // token; the read position is then past the offending character (on the
  // LF for an unclosed string), so the next call scans on from there.
  Token* GetToken() { return ScanToken(); }
  Token* PeekToken() { return hasnext ? &next : ScanToken(); }

 private:
  class LineReader;

  // Reads one file into the buffer, with its includes. `from_script` says
  // whether the name was written in a script (Shift-JIS) or given by the
  // caller (kept as it is in messages).
  void AddFile(const std::string& fname, bool from_script);
  // Reads one file served from memory, found by the name `path`.
  void AddMemoryFile(const std::string& fname, const std::string& path, bool from_script);
  // Stores the lines of one file as they are read, expanding its
  // "#include" lines; `utf8` reads the file as UTF-8 with or without the
  // byte order mark.
  void StoreLines(LineReader& reader, int number, bool utf8);
  // Stores one line of it, or handles it as a directive; `lineno` and
  // `newstretch` are the file's state, `utf8` its converter or null.
  void StoreLine(std::string_view line, int number, int& lineno, bool& newstretch,
                 plmc::Utf8ToSjis* utf8);
  // Keeps the diagnostics of the bad characters `utf8` met in the line
  // about to be stored, the first `stored` bytes of the converted line.
  void NoteBadCharacters(const plmc::Utf8ToSjis& utf8, size_t stored);
  // Fills `linestart` from the text, the first time a line is asked for.
  void BuildLineStarts() const;
  // The line record of line index `i`; the line table is built. Most
  // lines lie in the last stretch (a script without includes is one).
  Line LineAt(std::size_t i) const {
    const Stretch& s = stretches.back();
    if (i < s.index) return LineInEarlierStretch(i);
    return {s.source, s.line + static_cast<int>(i - s.index), linestart[i]};
  }
  Line LineInEarlierStretch(std::size_t i) const;
  // Index of the last line starting at or before `pos`; the line table
  // is built and not empty.
  std::size_t LineIndex(int pos) const;
  // The Error of ErrorMessage, not thrown.
  Error Located(const std::string& str, Error::ErrType et, int locate) const;
  // Handles one directive line, `line` starting at its "#".
  void PreProcess(std::string_view line);

  // Releases the current token and scans the next.
  Token* ScanToken();
  // Scanners of the tokenizer: each takes the offset of a token's first
  // byte, fills `next` and returns the offset just past the token.
  size_t ScanIdentifier(size_t q);
  size_t ScanNumber(size_t q);
  size_t ScanString(size_t q);
  size_t ScanTextLine(size_t q);
  size_t ScanOperator(size_t q);
  // Raises a lexical error located at `at`, leaving the read position at
  // `resume`.
  [[noreturn]] void LexicalError(const char* msg, size_t at, size_t resume);

  // Raises `msg` as an error of reading, naming the innermost "#include"
  // line that led to it, if any.
  [[noreturn]] void ReadError(std::string msg) const;

  // Names of the files read, indexed by source number, as written. Room
  // for every allowed file is reserved up front, so the names never move.
  std::vector<std::string> source;
  // The names the files were opened by, indexed by source number: a name
  // as written, or found beside the file that names it.
  std::vector<std::string> paths;
  // A line of a script file: its source number and its line in the file,
  // counting every line.
  struct FileLine {
    int source;
    int line;
  };
  // The line being read, and the "#include" lines that led to the file
  // being read, outermost first.
  FileLine reading = {0, 0};
  std::vector<FileLine> includesites;
  // See LooksLikeUtf8.
  int looksutf8 = -1;
  std::vector<FileIdentity> identities;
  // The line table, kept small (a script may hold a statement of two bytes
  // a line): the offset of every stored line, in text order (ascending),
  // and the stretches of consecutive lines of one file, where a line's
  // source and number follow from the first line of its stretch.
  //
  // The offsets are found in the text only when a line is first asked for
  // (a diagnostic, a debug record): a compilation without either never
  // holds them. Every LF in the text ends a stored line; the lines that end
  // without one are noted as they are stored.
  struct Stretch {
    std::size_t index;  // line index of the stretch's first line
    int source;
    int line;           // that line's number within its file
  };
  std::size_t linecount = 0;  // lines stored
  // Where each stored line that keeps no LF ends (a line cut at a NUL, the
  // last line of a file without one), in text order.
  std::vector<int> unbroken;
  mutable std::vector<int> linestart;  // built by BuildLineStarts
  std::vector<Stretch> stretches;
  // The text of all files; std::string keeps the NUL after it.
  std::string buffer;
  // Bytes that may be read from the files in all, and still.
  size_t textlimit;
  size_t textbudget;
  // Every file is read as UTF-8, with or without the byte order mark.
  bool allutf8;
  // The diagnostics of converting UTF-8 files: message and offset.
  struct ReadDiagnostic {
    std::string msg;
    int locate;
  };
  std::vector<ReadDiagnostic> readerrors;
  // The files served from memory, or null for the file system.
  const FileMap* memoryfiles = nullptr;
  // `memoryfiles` lies over the file system: names not in it are read from
  // there. Its files are read as UTF-8 when `memoryutf8` is set.
  bool overlay = false;
  bool memoryutf8 = false;
  // Read position of the tokenizer.
  size_t p = 0;
  // The current token, reused from scan to scan; valid while `hasnext`.
  Token next;
  // The contents of the last string scanned.
  std::string stringtext;
  bool hasnext = false;
};
