// Reading the script files into one text buffer, the line table, and the
// diagnostics located through it.
//
// Every file is read whole and split into lines at LF. A line keeps its LF;
// a CR right before the LF is dropped, every other byte is kept. A NUL byte
// cuts its line there, LF included. A line whose first non-blank byte is
// "#" is a directive: it is not stored and not counted, and an
// `#include "name"` line is replaced by the text of the named file.
#include "plmc/source/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/console.h"

namespace {

// The main file and the files it includes, all reads counted.
constexpr size_t kMaxSources = 100;

constexpr char kTooManyFiles[] = "#includeするファイル数が多すぎます";
constexpr char kIncludeSyntax[] = "#includeの構文が違います。";

std::string FileNotFound(const std::string& name) {
  return "ファイルが見つかりません '" + name + "'";
}

// Errors met while the files are read carry no location: the object that
// would own the file name and line is not constructed yet.
[[noreturn]] void ReadError(std::string msg) {
  Error err;
  err.msg = std::move(msg);
  err.type = Error::error;
  throw err;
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

// The whole content of one file.
struct FileText {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// Reads the whole file `name` and gives its identity. False when the file
// cannot be opened or read; a directory cannot.
bool ReadWholeFile(const char* name, FileText& out,
                   SourceFiles::FileIdentity& id) {
  FileDescriptor fd(open(name, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // One read for a regular file; the loop also serves files whose size is
  // not known beforehand (pipes, devices) or that grow while being read.
  size_t capacity = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  capacity = std::max<size_t>(capacity + 1, 4096);
  out.data = std::make_unique_for_overwrite<char[]>(capacity);
  out.size = 0;
  for (;;) {
    if (out.size == capacity) {
      auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(bigger.get(), out.data.get(), out.size);
      out.data = std::move(bigger);
      capacity *= 2;
    }
    ssize_t n = read(fd.get(), out.data.get() + out.size, capacity - out.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out.size += static_cast<size_t>(n);
  }
  return true;
}

// Makes room for `size` elements, at least doubling the capacity when it
// grows, so that many small includes after a large file stay cheap.
template <typename Container>
void Reserve(Container& c, size_t size) {
  if (size > c.capacity()) c.reserve(std::max(size, 2 * c.capacity()));
}

}  // namespace

SourceFiles::SourceFiles(const char* fname) {
  source.reserve(kMaxSources);
  AddFile(fname, false);
  p = 0;
}

SourceFiles::~SourceFiles() = default;

int SourceFiles::GetSources() const { return static_cast<int>(source.size()); }

const char* SourceFiles::GetSourceFilename(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= source.size()) return nullptr;
  return source[i].c_str();
}

const std::vector<SourceFiles::FileIdentity>& SourceFiles::GetFileIdentities()
    const {
  return identities;
}

int SourceFiles::GetLocate() const { return static_cast<int>(p); }

const std::vector<SourceFiles::Line>& SourceFiles::GetLines() const {
  return lines;
}

std::string_view SourceFiles::Text() const { return buffer; }

const SourceFiles::Line* SourceFiles::GetLineData(int pos) const {
  if (lines.empty()) return nullptr;
  auto after = std::upper_bound(
      lines.begin(), lines.end(), pos,
      [](int pos, const Line& line) { return pos < line.pointer; });
  // Only a negative position lies before the first line (at offset 0).
  if (after == lines.begin()) return &lines.front();
  return &*(after - 1);
}

void SourceFiles::ErrorMessage(const std::string& str, Error::ErrType et,
                               int locate) const {
  if (locate < 0) locate = GetLocate();
  Error err;
  err.msg = str;
  err.type = et;
  if (const Line* line = GetLineData(locate)) {
    err.fname = source[line->source].c_str();
    err.line = buffer.c_str() + line->pointer;
    err.lineno = line->line;
    err.point = locate - line->pointer;
  }
  throw err;
}

void SourceFiles::AddFile(const std::string& fname, bool from_script) {
  if (source.size() == kMaxSources) ReadError(kTooManyFiles);
  FileText file;
  FileIdentity id;
  if (!ReadWholeFile(fname.c_str(), file, id))
    ReadError(FileNotFound(from_script ? console::SjisToUtf8(fname) : fname));
  int number = static_cast<int>(source.size());
  source.push_back(fname);
  identities.push_back(id);
  // Room for the whole file before its lines are stored: the text can only
  // shrink, and a line record per LF is an upper bound too.
  std::string_view text = file.view();
  Reserve(buffer, buffer.size() + text.size());
  Reserve(lines, lines.size() + std::count(text.begin(), text.end(), '\n') + 1);
  StoreLines(text, number);
}

void SourceFiles::StoreLines(std::string_view text, int number) {
  int lineno = 1;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char* lf = static_cast<const char*>(std::memchr(s, '\n', end - s));
    const char* stop = lf != nullptr ? lf : end;
    std::string_view body(s, stop - s);
    bool keeplf = lf != nullptr;
    if (const void* nul = std::memchr(s, '\0', body.size())) {
      body = std::string_view(s, static_cast<const char*>(nul) - s);
      keeplf = false;
    } else if (keeplf && !body.empty() && body.back() == '\r') {
      body.remove_suffix(1);
    }
    s = lf != nullptr ? lf + 1 : end;

    size_t first = 0;
    while (first < body.size() && IsBlank(body[first])) ++first;
    if (first < body.size() && body[first] == '#') {
      PreProcess(body.substr(first));
      continue;
    }
    lines.push_back({number, lineno++, static_cast<int>(buffer.size())});
    buffer.append(body);
    if (keeplf) buffer.push_back('\n');
  }
}

void SourceFiles::PreProcess(std::string_view line) {
  constexpr std::string_view kInclude = "#include";
  if (!StartsWithIgnoringCase(line, kInclude)) return;
  size_t open = kInclude.size();
  while (open < line.size() && IsBlank(line[open])) ++open;
  if (open == line.size() || line[open] != '"') ReadError(kIncludeSyntax);
  size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) ReadError(kIncludeSyntax);
  AddFile(std::string(line.substr(open + 1, close - open - 1)), true);
}
