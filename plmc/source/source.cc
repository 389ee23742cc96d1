// Reading the script files into one text buffer, the line table, and the
// diagnostics located through it.
//
// Every file is read a piece at a time and split into lines at LF. A line
// keeps its LF; a CR right before the LF is dropped, every other byte is
// kept. A NUL byte cuts its line there, LF included. A line whose first non-blank byte is
// "#" is a directive: it is not stored, and an `#include "name"` line is
// replaced by the text of the named file. Every line counts, a directive
// line too, so that a line's number is the one an editor shows. A UTF-8
// file's lines are converted to Shift-JIS before any of this looks at them.
#include "plmc/source/source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "common/console.h"
#include "plmc/source/utf8_script.h"

namespace {

// The main file and the files it includes, all reads counted.
constexpr size_t kMaxSources = 100;
// The most text read from the script and its includes together, far above
// any real show; a device that never ends (/dev/zero) stops here.
constexpr size_t kMaxText = size_t{1} << 30;

constexpr char kTooManyFiles[] = "#includeするファイル数が多すぎます";
constexpr char kIncludeSyntax[] = "#includeの構文が違います。";
constexpr char kNoConverter[] =
    "UTF-8のスクリプトをShift-JISに変換できません (iconvにCP932がありません)";

std::string FileNotFound(const std::string& name) {
  return "ファイルが見つかりません '" + name + "'";
}

std::string FolderNotFile(const std::string& name) {
  return "フォルダはファイルとして読めません '" + name + "'";
}

std::string FileTooLarge(const std::string& name) {
  return "ファイルが大きすぎます '" + name +
         "' (スクリプトとインクルードファイルは合わせて 1 GiB まで)";
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Makes room for `size` elements, at least doubling the capacity when it
// grows, so that many small includes after a large file stay cheap.
template <typename Container>
void Reserve(Container& c, size_t size) {
  if (size > c.capacity()) c.reserve(std::max(size, 2 * c.capacity()));
}

// Asks the system to make the pages of [at, at + size) present, so that
// filling them takes no page fault each; a system that cannot is left to
// fault them in as they are written.
void Prefault([[maybe_unused]] char* at, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(at) + size) & ~(page - 1);
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#endif
}

}  // namespace

SourceFiles::SourceFiles(const char* fname, ScriptEncoding encoding)
    : SourceFiles(fname, kMaxText, encoding) {}

SourceFiles::SourceFiles(const char* fname, size_t maxtext, ScriptEncoding encoding)
    : textlimit(maxtext), textbudget(maxtext), allutf8(encoding == ScriptEncoding::Utf8) {
  source.reserve(kMaxSources);
  paths.reserve(kMaxSources);
  AddFile(fname, false);
  p = 0;
}

SourceFiles::~SourceFiles() = default;

int SourceFiles::GetSources() const { return static_cast<int>(source.size()); }

const char* SourceFiles::GetSourceFilename(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= source.size()) return nullptr;
  return source[i].c_str();
}

const char* SourceFiles::GetSourcePath(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= paths.size()) return nullptr;
  return paths[i].c_str();
}

std::string SourceFiles::FindBeside(const std::string& name, int from) const {
  auto exists = [this](const std::string& path) {
    if (memoryfiles != nullptr && memoryfiles->contains(path)) return true;
    if (memoryfiles != nullptr && !overlay) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  };
  if (name.empty() || name.front() == '/' || exists(name)) return name;
  if (from < 0 || static_cast<size_t>(from) >= paths.size()) return name;
  const std::string& naming = paths[from];
  const size_t slash = naming.rfind('/');
  if (slash == std::string::npos) return name;  // that folder is the working folder
  std::string beside = naming.substr(0, slash + 1) + name;
  return exists(beside) ? beside : name;
}

// Errors met while the files are read carry no location: the object that
// would own the file name and line is not constructed yet. The "#include"
// line that led to one is named by a copy of its file's name.
void SourceFiles::ReadError(std::string msg) const {
  Error err;
  err.msg = std::move(msg);
  err.type = Error::error;
  if (!includesites.empty()) {
    const FileLine& site = includesites.back();
    err.sitefname = NameForMessage(source[site.source], site.source != 0);
    err.sitelineno = site.line;
    err.sitepath = NameForMessage(paths[site.source], site.source != 0);
  }
  throw err;
}

const std::vector<SourceFiles::FileIdentity>& SourceFiles::GetFileIdentities()
    const {
  return identities;
}

int SourceFiles::GetLocate() const { return static_cast<int>(p); }

std::vector<SourceFiles::Line> SourceFiles::GetLines() const {
  std::vector<Line> lines;
  if (linecount == 0) return lines;
  BuildLineStarts();
  lines.reserve(linecount);
  for (std::size_t i = 0; i < linecount; ++i) lines.push_back(LineAt(i));
  return lines;
}

// A line starts at the text's start and where each line but the last
// ends: after each LF, and at each end noted in `unbroken`. An LF and a
// noted end at the same offset belong to lines in that order (a line
// ending in an LF, then an empty one cut at a NUL), so the LF comes first.
void SourceFiles::BuildLineStarts() const {
  if (linestart.size() == linecount) return;
  linestart.assign(linecount, 0);
  int* out = linestart.data() + 1;  // the first line starts at 0
  int* const last = linestart.data() + linecount;
  const char* s = buffer.data();
  const std::size_t size = buffer.size();
  const int* noted = unbroken.data();
  const int* const notedend = noted + unbroken.size();
  // The noted ends before `end`, then `end`, while lines are left.
  auto startsUpTo = [&](std::size_t end) {
    while (noted != notedend && static_cast<std::size_t>(*noted) < end && out != last) {
      *out++ = *noted++;
    }
    if (out != last) *out++ = static_cast<int>(end);
  };
  // Lines are short (a statement or two): the LFs are found 8 bytes at a
  // time, without a library call per line.
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  std::size_t at = 0;
  for (; at + 8 <= size && out != last; at += 8) {
    uint64_t word;
    std::memcpy(&word, s + at, 8);
    const uint64_t x = word ^ (kOnes * '\n');
    // The high bit of each byte of `x` that is 0, of no other: the sums
    // stay within their bytes.
    uint64_t lf = ~(((x & kLow7) + kLow7) | x | kLow7);
    while (lf != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        startsUpTo(at + static_cast<std::size_t>(std::countr_zero(lf)) / 8 + 1);
        lf &= lf - 1;
      } else {
        const int high = std::countl_zero(lf);
        startsUpTo(at + static_cast<std::size_t>(high) / 8 + 1);
        lf &= ~(uint64_t{1} << (63 - high));
      }
    }
  }
  for (; at < size && out != last; ++at) {
    if (s[at] == '\n') startsUpTo(at + 1);
  }
  // The noted ends after the last LF.
  while (noted != notedend && out != last) *out++ = *noted++;
  linestart.resize(static_cast<std::size_t>(out - linestart.data()));
}

std::string_view SourceFiles::Text() const { return buffer; }

SourceFiles::Line SourceFiles::LineInEarlierStretch(std::size_t i) const {
  auto after = std::upper_bound(
      stretches.begin(), stretches.end(), i,
      [](std::size_t index, const Stretch& s) { return index < s.index; });
  const Stretch& s = *(after - 1);  // the first stretch starts at index 0
  return {s.source, s.line + static_cast<int>(i - s.index), linestart[i]};
}

std::size_t SourceFiles::LineIndex(int pos) const {
  auto after = std::upper_bound(linestart.begin(), linestart.end(), pos);
  // Only a negative position lies before the first line (at offset 0).
  if (after == linestart.begin()) return 0;
  return static_cast<std::size_t>(after - linestart.begin()) - 1;
}

std::optional<SourceFiles::Line> SourceFiles::GetLineData(int pos) const {
  if (linecount == 0) return std::nullopt;
  BuildLineStarts();
  return LineAt(LineIndex(pos));
}

void SourceFiles::ErrorMessage(const std::string& str, Error::ErrType et,
                               int locate) const {
  throw Located(str, et, locate < 0 ? GetLocate() : locate);
}

std::vector<Error> SourceFiles::ReadErrors() const {
  std::vector<Error> errors;
  errors.reserve(readerrors.size());
  for (const ReadDiagnostic& d : readerrors) {
    errors.push_back(Located(d.msg, Error::error, d.locate));
  }
  return errors;
}

Error SourceFiles::Located(const std::string& str, Error::ErrType et, int locate) const {
  Error err;
  err.msg = str;
  err.type = et;
  if (std::optional<Line> line = GetLineData(locate)) {
    err.fname = source[line->source].c_str();
    err.line = buffer.c_str() + line->pointer;
    err.lineno = line->line;
    err.point = locate - line->pointer;
  }
  return err;
}

// Reads a file a piece at a time and hands out its lines, so that a script
// is held once, in the buffer, and not twice while it is being stored.
class SourceFiles::LineReader {
 public:
  // `budget` counts the bytes every reader may still read; a read past it
  // ends the file and sets toolarge().
  LineReader(int fd, size_t& budget) : fd_(fd), budget_(budget), chunk_(new char[kChunk]) {}
  // Reads the bytes of a file served from memory, which outlive the reader.
  LineReader(std::string_view bytes, size_t& budget)
      : fd_(-1), memory_(bytes), budget_(budget), chunk_(new char[kChunk]) {}

  // The next line, up to and including its LF (the last line of a file may
  // have none); false at the end of the file or on a read error (then
  // failed() is true). A line that holds a NUL byte is cut there when it
  // is stored, so its bytes after the NUL are skipped, not kept.
  bool Next(std::string_view& line) {
    carry_.clear();
    bool cut = false;  // carry_ ends in a NUL
    for (;;) {
      if (pos_ == len_ && !Fill()) {
        line = carry_;
        return !carry_.empty();
      }
      const char* at = chunk_.get() + pos_;
      const void* lf = std::memchr(at, '\n', len_ - pos_);
      std::size_t n = lf == nullptr ? len_ - pos_ : static_cast<const char*>(lf) - at + 1;
      pos_ += n;
      if (lf != nullptr && carry_.empty()) {
        line = std::string_view(at, n);
        return true;
      }
      if (!cut) {
        // The line goes on in the next piece.
        const void* nul = std::memchr(at, '\0', n);
        if (nul != nullptr) n = static_cast<const char*>(nul) - at + 1;
        carry_.append(at, n);
        cut = nul != nullptr;
      }
      if (lf != nullptr) {
        line = carry_;
        return true;
      }
    }
  }
  // The next lines: when the piece read holds whole lines from the read
  // position on, all of them up to its last LF, each with its LF; else
  // one line as Next gives it.
  bool NextLines(std::string_view& lines) {
    if (carry_.empty() && pos_ < len_) {
      const char* at = chunk_.get() + pos_;
      const void* lf = memrchr(at, '\n', len_ - pos_);
      if (lf != nullptr) {
        std::size_t n = static_cast<const char*>(lf) - at + 1;
        pos_ += n;
        lines = std::string_view(at, n);
        return true;
      }
    }
    return Next(lines);
  }
  bool failed() const { return failed_; }
  bool toolarge() const { return toolarge_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  bool Fill() {
    for (;;) {
      ssize_t n = fd_ >= 0 ? read(fd_, chunk_.get(), kChunk) : TakeMemory();
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed_ = true;
      pos_ = 0;
      len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
      if (len_ > budget_) {
        toolarge_ = true;
        len_ = 0;
        return false;
      }
      budget_ -= len_;
      return n > 0;
    }
  }

  ssize_t TakeMemory() {
    std::size_t n = std::min(kChunk, memory_.size());
    std::memcpy(chunk_.get(), memory_.data(), n);
    memory_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }

  int fd_;
  std::string_view memory_;  // what is left of a file served from memory
  size_t& budget_;
  bool toolarge_ = false;
  std::unique_ptr<char[]> chunk_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::string carry_;  // a line that spans pieces
  bool failed_ = false;
};

std::string SourceFiles::NameForMessage(std::string_view name, bool from_script) {
  return from_script ? console::SjisToUtf8(name)
                     : console::Console(console::DetectCodeset()).ToUtf8(name);
}

SourceFiles::SourceFiles(const char* fname, const FileMap& files,
                         ScriptEncoding encoding)
    : textlimit(kMaxText),
      textbudget(kMaxText),
      allutf8(encoding == ScriptEncoding::Utf8),
      memoryfiles(&files) {
  source.reserve(kMaxSources);
  paths.reserve(kMaxSources);
  AddFile(fname, false);
  memoryfiles = nullptr;
  p = 0;
}

SourceFiles::SourceFiles(const char* fname, const FileMap& overlay_files,
                         ScriptEncoding overlay_encoding, ScriptEncoding encoding)
    : textlimit(kMaxText),
      textbudget(kMaxText),
      allutf8(encoding == ScriptEncoding::Utf8),
      memoryfiles(&overlay_files),
      overlay(true),
      memoryutf8(overlay_encoding == ScriptEncoding::Utf8) {
  source.reserve(kMaxSources);
  paths.reserve(kMaxSources);
  AddFile(fname, false);
  memoryfiles = nullptr;
  overlay = false;
  p = 0;
}

void SourceFiles::AddMemoryFile(const std::string& fname, const std::string& path,
                                bool from_script) {
  auto file = memoryfiles->find(path);
  if (file == memoryfiles->end()) {
    ReadError(FileNotFound(NameForMessage(fname, from_script)));
  }
  int number = static_cast<int>(source.size());
  source.push_back(fname);
  paths.push_back(path);
  identities.push_back(
      {0, static_cast<uint64_t>(std::distance(memoryfiles->begin(), file))});
  LineReader reader(file->second, textbudget);
  StoreLines(reader, number, overlay ? memoryutf8 : allutf8);
  if (reader.toolarge()) ReadError(FileTooLarge(NameForMessage(fname, from_script)));
}

void SourceFiles::AddFile(const std::string& fname, bool from_script) {
  if (source.size() == kMaxSources) ReadError(kTooManyFiles);
  auto notfound = [&] { ReadError(FileNotFound(NameForMessage(fname, from_script))); };
  // An include is looked for beside the file that names it too.
  const std::string path =
      from_script ? FindBeside(fname, includesites.back().source) : fname;
  if (memoryfiles != nullptr && (!overlay || memoryfiles->contains(path))) {
    return AddMemoryFile(fname, path, from_script);
  }
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) notfound();
  // A folder opens, but cannot be read.
  if (S_ISDIR(st.st_mode)) ReadError(FolderNotFile(NameForMessage(fname, from_script)));
  int number = static_cast<int>(source.size());
  source.push_back(fname);
  paths.push_back(path);
  identities.push_back(files::IdentityOf(st));
  // Room for the whole file before its lines are stored: the text can only
  // shrink. The text's room will be filled, so its pages are made present
  // at once rather than one fault at a time.
  if (S_ISREG(st.st_mode)) {
    auto size = static_cast<size_t>(st.st_size);
    if (size > textbudget) ReadError(FileTooLarge(NameForMessage(fname, from_script)));
    Reserve(buffer, buffer.size() + size);
    Prefault(buffer.data() + buffer.size(), size);
  }
  LineReader reader(fd.get(), textbudget);
  StoreLines(reader, number, allutf8);
  if (reader.toolarge()) ReadError(FileTooLarge(NameForMessage(fname, from_script)));
  if (reader.failed()) notfound();
}

namespace {

// The number of LF bytes in `text`, eight bytes at a time: a byte of
// x = word ^ LFs is zero where an LF was, and ~((x & 0x7F..) + 0x7F.. | x |
// 0x7F..) has the top bit of exactly those bytes set; shifted down to the
// low bits, the bytes are summed by one multiplication.
std::size_t CountLineFeeds(std::string_view text) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    uint64_t x = word ^ kLineFeeds;
    uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < text.size(); ++i) count += text[i] == '\n';
  return count;
}

// Whole lines, each with its LF, that are stored as they are: no NUL cuts
// one, no CR is dropped, none is a directive (no "#" at all).
bool PlainLines(std::string_view lines) {
  return !lines.empty() && lines.back() == '\n' &&
         std::memchr(lines.data(), '\0', lines.size()) == nullptr &&
         std::memchr(lines.data(), '\r', lines.size()) == nullptr &&
         std::memchr(lines.data(), '#', lines.size()) == nullptr;
}

}  // namespace

// Lines are handed over a piece of the file at a time; a piece of plain
// lines (most are) is stored in one copy and its lines only counted, any
// other piece line by line.
void SourceFiles::StoreLines(LineReader& reader, int number, bool utf8file) {
  int lineno = 1;  // every line counted, as an editor numbers them
  plmc::Utf8Shape shape = plmc::Utf8Shape::Ascii;  // of a file read as Shift-JIS
  bool newstretch = true;
  std::string_view lines;
  std::unique_ptr<plmc::Utf8ToSjis> utf8;  // converts a UTF-8 file
  bool first = true;
  while (first ? reader.Next(lines) : reader.NextLines(lines)) {
    if (first) {
      first = false;
      bool mark = lines.starts_with(plmc::kByteOrderMark);
      if (mark) lines.remove_prefix(plmc::kByteOrderMark.size());
      if (mark || utf8file) {
        utf8 = std::make_unique<plmc::Utf8ToSjis>();
        if (!utf8->ok()) ReadError(kNoConverter);
      }
      if (lines.empty()) continue;  // the mark alone
    }
    if (!utf8 && shape != plmc::Utf8Shape::NotUtf8) {
      shape = plmc::CombineUtf8Shapes(shape, plmc::Utf8ShapeOf(lines));
    }
    if (!utf8 && PlainLines(lines)) {
      if (newstretch) {
        stretches.push_back({linecount, number, lineno});
        newstretch = false;
      }
      std::size_t n = CountLineFeeds(lines);
      lineno += static_cast<int>(n);
      linecount += n;
      buffer.append(lines);
      continue;
    }
    while (!lines.empty()) {
      const void* lf = std::memchr(lines.data(), '\n', lines.size());
      std::size_t n = lf != nullptr ? static_cast<const char*>(lf) - lines.data() + 1
                                    : lines.size();
      reading = {number, lineno};
      StoreLine(lines.substr(0, n), number, lineno, newstretch, utf8.get());
      lines.remove_prefix(n);
    }
  }
  // An include is done before the file that includes it: the first file
  // is the one of the lowest number.
  if (!utf8 && shape == plmc::Utf8Shape::MultiByte && (looksutf8 < 0 || number < looksutf8)) {
    looksutf8 = number;
  }
}

// Stores one line of the file `number`, LF included if it has one, or
// handles it as a directive.
void SourceFiles::StoreLine(std::string_view line, int number, int& lineno,
                            bool& newstretch, plmc::Utf8ToSjis* utf8) {
  if (utf8) line = utf8->Convert(line, kMaxReadErrors - readerrors.size());
  bool keeplf = line.back() == '\n';
  std::string_view body = keeplf ? line.substr(0, line.size() - 1) : line;
  if (const void* nul = std::memchr(body.data(), '\0', body.size())) {
    body = body.substr(0, static_cast<const char*>(nul) - body.data());
    keeplf = false;
  } else if (keeplf && !body.empty() && body.back() == '\r') {
    body.remove_suffix(1);
  }

  size_t first = 0;
  while (first < body.size() && IsBlank(body[first])) ++first;
  if (first < body.size() && body[first] == '#') {
    PreProcess(body.substr(first));
    // The directive's line counts; an included file's lines come in
    // between.
    ++lineno;
    newstretch = true;
    return;
  }
  if (newstretch) {
    stretches.push_back({linecount, number, lineno});
    newstretch = false;
  }
  ++lineno;
  ++linecount;
  if (utf8) NoteBadCharacters(*utf8, body.size());
  buffer.append(body);
  if (keeplf) {
    buffer.push_back('\n');
  } else {
    unbroken.push_back(static_cast<int>(buffer.size()));
  }
}

void SourceFiles::NoteBadCharacters(const plmc::Utf8ToSjis& utf8, size_t stored) {
  for (const plmc::Utf8ToSjis::Bad& bad : utf8.bad()) {
    // Bytes after a NUL are not stored.
    if (bad.at < stored) {
      readerrors.push_back({bad.message, static_cast<int>(buffer.size() + bad.at)});
    }
  }
}

void SourceFiles::PreProcess(std::string_view line) {
  constexpr std::string_view kInclude = "#include";
  if (!StartsWithIgnoringCase(line, kInclude)) return;
  // This line leads to whatever goes wrong from here on.
  includesites.push_back(reading);
  size_t open = kInclude.size();
  while (open < line.size() && IsBlank(line[open])) ++open;
  if (open == line.size() || line[open] != '"') ReadError(kIncludeSyntax);
  size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) ReadError(kIncludeSyntax);
  AddFile(std::string(line.substr(open + 1, close - open - 1)), true);
  includesites.pop_back();
}
