// Picture conversion. The PLM file refers to pictures by PNG names; a BMP
// or GIF picture named by a script is converted to a PNG file beside it by
// the tool chain's converter, bmp2png or gif2png, while the script is
// compiled. Each picture is converted once per compilation; a later
// statement naming it gets the first outcome. A picture that does not
// exist relative to the working folder is looked for relative to the
// folder of the script file that names it; the PLM file keeps the name as
// written (with the extension png), as the player finds it beside the
// show.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/folder.h"
#include "common/run_program.h"
#include "common/unique_file.h"
#include "plmc/driver/compile.h"
#include "plmc/driver/subr.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

struct Converter {
  const char* extension;  // lower case
  const char* program;
  const char* message;    // printed before the conversion, with the name
};

constexpr Converter kConverters[] = {
    {"bmp", "bmp2png", "Convert from BMP to PNG '"},
    {"gif", "gif2png", "Convert from GIF to PNG '"},
};

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Everything written to `f` so far.
std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// What a converter printed on standard error, laid out as one of the
// compiler's messages: on a line of its own after the conversion line,
// without a final line break (the next message starts with one). Nothing
// is printed when the converter printed nothing.
void ShowConverterText(const std::string& text) {
  if (text.empty()) return;
  std::size_t end = text.size();
  if (text[end - 1] == '\n') --end;
  std::fflush(stdout);
  std::fputc('\n', stderr);
  std::fwrite(text.data(), 1, end, stderr);
  std::fflush(stderr);
}

}  // namespace

std::string Compiler::ConvertPicture(const char* fname, int at) {
  std::optional<std::string_view> ext = plm::GetExt(fname);
  if (!ext) return "";
  if (EqualNoCase(*ext, "png")) return fname;
  for (const Converter& c : kConverters) {
    if (!EqualNoCase(*ext, c.extension)) continue;
    std::string shown = console::SjisToUtf8(fname);
    DisplayMessage(c.message + shown + "'");
    const std::optional<SourceFiles::Line> naming = infile->GetLineData(at);
    const std::string path = infile->FindBeside(fname, naming ? naming->source : 0);
    // The converter would fail on a folder; the compiler says why.
    if (files::IsFolder(path)) Raise("フォルダはファイルとして読めません '" + shown + "'", -1);
    if (!convertpictures) {
      // What a converter would fail on, without running one.
      if (!IsFile(path)) Raise("画像ファイルを変換できません '" + shown + "'", -1);
      return plm::AddExt(fname, "png");
    }
    auto [it, first] = conversions_.try_emplace(path);
    Conversion& conv = it->second;
    if (first) conv = Convert(path, c.program, shown);
    ShowConverterText(conv.converter_text);
    if (!conv.error.empty()) Raise(conv.error, -1);
    // The name as written, in the PNG's name.
    return plm::AddExt(fname, "png");
  }
  return "";
}

Compiler::Conversion Compiler::Convert(const std::string& path, const char* program_name,
                                       const std::string& shown) {
  Conversion conv;
  std::string program = plm::FindProgram(program_name);
  plm::RunResult run;
  // A name that starts with "-" is passed as "./-..." so that no
  // converter can take it for an option.
  std::string arg = path.starts_with('-') ? "./" + path : path;
  if (!program.empty()) {
    // The converter's standard error is collected, so that it is shown on
    // a line of its own and again for a later statement naming the picture.
    files::UniqueFile captured(std::tmpfile());
    run = plm::RunProgram(program, {arg}, captured ? fileno(captured.get()) : -1);
    if (captured) conv.converter_text = ReadAll(captured.get());
  }
  if (!run.started) {
    conv.error = std::string("変換プログラム ") + program_name + " を起動できません '" +
                 shown + "'";
    return conv;
  }
  if (!run.ok()) {
    conv.error = "画像ファイルを変換できません '" + shown + "'";
    return conv;
  }
  std::string png = plm::AddExt(path, "png");
  if (!IsFile(png)) {
    conv.error = "'" + shown + "' の変換後の画像ファイル '" + console::SjisToUtf8(png) +
                 "' がありません";
    return conv;
  }
  return conv;
}
