#include "tools/plmc-lsp/diagnostics.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "common/console.h"
#include "common/shift_jis.h"
#include "plmc/driver/compile.h"
#include "plmc/driver/subr.h"

namespace plmlsp {
namespace {

namespace fs = std::filesystem;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name plmc would be given for `path`: relative to `cwd` when it lies
// under it.
std::string NameInCwd(const std::string& path, const std::string& cwd) {
  const std::string prefix = cwd.ends_with('/') ? cwd : cwd + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

bool Exists(const std::string& path, const std::map<std::string, std::string>& open) {
  struct stat st;
  return open.contains(path) || stat(path.c_str(), &st) == 0;
}

// The end of the token that starts at byte `at` of `line`: a name (with its
// "@"), a string to its closing quote, or one character.
std::size_t TokenEnd(std::string_view line, std::size_t at) {
  if (at >= line.size()) return line.size();
  std::size_t end = at;
  if (line[at] == '@' || IsNameChar(line[at])) {
    ++end;
    while (end < line.size() && IsNameChar(line[end])) ++end;
    return end;
  }
  if (line[at] == '"') {
    end = at + 1;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    return end < line.size() ? end + 1 : line.size();
  }
  return std::min(line.size(), at + Utf8Length(static_cast<unsigned char>(line[at])));
}

// Turns the compiler's diagnostics into the editor's.
class Placer {
 public:
  Placer(const std::string& script, const std::map<std::string, std::string>& open,
         const std::string& cwd, PositionEncoding enc, CompileResult& result)
      : script_(script), open_(open), cwd_(cwd), enc_(enc), result_(result) {}

  void Place(const Error& err, const SourceFiles* files) {
    Diagnostic d;
    d.severity = err.type == Error::warnning ? 2 : 1;
    d.message = err.msg;
    std::string path = script_;
    if (err.line != nullptr && files != nullptr) {
      PlaceInLine(err, *files, path, d);
    } else if (!err.sitefname.empty()) {
      PlaceOnSite(err, path, d);
    }
    result_.files[path].push_back(std::move(d));
  }

 private:
  // The line of the editor's text: the open document's, or the stored
  // line (Shift-JIS) as UTF-8.
  std::string EditorLine(const std::string& path, int line, std::string_view stored) const {
    auto doc = open_.find(path);
    if (doc != open_.end()) return std::string(LineOf(doc->second, static_cast<std::size_t>(line)));
    return console::SjisToUtf8(stored);
  }

  void PlaceInLine(const Error& err, const SourceFiles& files, std::string& path,
                   Diagnostic& d) const {
    const std::string_view text = files.Text();
    const std::size_t pos = static_cast<std::size_t>(err.line - text.data());
    std::string_view stored = text.substr(std::min(pos, text.size()));
    const std::size_t point = std::min(static_cast<std::size_t>(std::max(err.point, 0)),
                                       stored.size());
    const std::size_t chars = sjis::CharCount(stored.substr(0, point));
    stored = stored.substr(0, stored.find('\n'));
    if (std::optional<SourceFiles::Line> line = files.GetLineData(static_cast<int>(pos))) {
      if (const char* opened = files.GetSourcePath(line->source)) {
        path = AbsolutePath(opened, cwd_);
      }
    }
    d.line = std::max(err.lineno - 1, 0);
    const std::string editor = EditorLine(path, d.line, stored);
    const std::size_t start = BytesOfChars(editor, chars);
    d.start = UnitsOfBytes(editor, start, enc_);
    d.end = UnitsOfBytes(editor, TokenEnd(editor, start), enc_);
  }

  // An error of reading: on the whole "#include" line that led to it.
  void PlaceOnSite(const Error& err, std::string& path, Diagnostic& d) const {
    std::string site;
    if (err.sitefname == NameInCwd(script_, cwd_)) {
      site = script_;
    } else {
      site = FindInclude(err.sitefname, script_, open_, cwd_);
    }
    if (site.empty()) return;
    path = site;
    d.line = std::max(err.sitelineno - 1, 0);
    std::string editor;
    auto doc = open_.find(path);
    if (doc != open_.end()) editor = std::string(LineOf(doc->second, static_cast<std::size_t>(d.line)));
    d.start = 0;
    d.end = UnitsOfBytes(editor, editor.size(), enc_);
  }

  const std::string& script_;
  const std::map<std::string, std::string>& open_;
  const std::string& cwd_;
  PositionEncoding enc_;
  CompileResult& result_;
};

// The compilation with its messages dropped and its diagnostics placed.
class EditorCompiler : public Compiler {
 public:
  EditorCompiler(std::unique_ptr<SourceFiles> in, const char* smf, Placer& placer)
      : Compiler(std::move(in), "/dev/null", smf, false), placer_(placer) {
    convertpictures = false;
  }
  void DisplayMessage(const char*) override {}
  void DisplayMessage(const std::string&) override {}
  void ErrorReport(const Error& err) override { placer_.Place(err, infile.get()); }

 private:
  Placer& placer_;
};

}  // namespace

std::string AbsolutePath(const std::string& name, const std::string& cwd) {
  fs::path p(name);
  if (p.is_relative()) p = fs::path(cwd) / p;
  return p.lexically_normal().string();
}

std::string FindInclude(const std::string& name, const std::string& from,
                        const std::map<std::string, std::string>& open,
                        const std::string& cwd) {
  if (name.empty()) return {};
  const std::string here = AbsolutePath(name, cwd);
  if (Exists(here, open)) return here;
  if (name.front() == '/') return {};
  const std::string beside =
      (fs::path(from).parent_path() / name).lexically_normal().string();
  return Exists(beside, open) ? beside : std::string();
}

CompileResult CompileScript(const std::string& script,
                            const std::map<std::string, std::string>& open,
                            const std::string& cwd, PositionEncoding enc) {
  CompileResult result;
  Placer placer(script, open, cwd, enc, result);
  // The open documents by their absolute names, and those under the
  // working folder by their relative names too, as the script's lines name
  // them.
  SourceFiles::FileMap overlay;
  for (const auto& [path, text] : open) {
    overlay.emplace(path, text);
    const std::string relative = NameInCwd(path, cwd);
    if (relative != path) overlay.emplace(relative, text);
  }
  const std::string name = NameInCwd(script, cwd);
  const std::string smf = plm::AddExt(name, "mid");
  try {
    auto files = std::make_unique<SourceFiles>(name.c_str(), overlay, ScriptEncoding::Utf8,
                                               ScriptEncoding::ByMark);
    for (int i = 0; i < files->GetSources(); ++i) {
      result.sources.push_back(AbsolutePath(files->GetSourcePath(i), cwd));
    }
    EditorCompiler compiler(std::move(files), smf.c_str(), placer);
    try {
      compiler.Execute();
    } catch (const Error& err) {
      // A lexical error in the script's first token ends the compilation.
      placer.Place(err, compiler.infile.get());
    }
  } catch (const Error& err) {
    // The files could not be read: the error names the "#include" line.
    placer.Place(err, nullptr);
  } catch (const std::bad_alloc&) {
    Error err;
    err.msg = "メモリが足りません";
    placer.Place(err, nullptr);
  }
  return result;
}

}  // namespace plmlsp
