// Picture conversion. The PLM file refers to pictures by PNG names; a BMP
// or GIF picture named by a script is converted to a PNG file beside it by
// the tool chain's converter, bmp2png or gif2png, while the script is
// compiled. Every picture command converts again: nothing is remembered.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "common/console.h"
#include "common/folder.h"
#include "common/run_program.h"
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

}  // namespace

std::string Compiler::ConvertPicture(const char* fname) {
  std::optional<std::string_view> ext = plm::GetExt(fname);
  if (!ext) return "";
  if (EqualNoCase(*ext, "png")) return fname;
  for (const Converter& c : kConverters) {
    if (!EqualNoCase(*ext, c.extension)) continue;
    std::string shown = console::SjisToUtf8(fname);
    DisplayMessage(c.message + shown + "'");
    // The converter would fail on a folder; the compiler says why.
    if (files::IsFolder(fname)) Raise("フォルダはファイルとして読めません '" + shown + "'", -1);
    std::string program = plm::FindProgram(c.program);
    plm::RunResult run;
    // A name that starts with "-" is passed as "./-..." so that no
    // converter can take it for an option.
    std::string arg = fname[0] == '-' ? std::string("./") + fname : std::string(fname);
    if (!program.empty()) run = plm::RunProgram(program, {arg});
    if (!run.started) {
      Raise(std::string("変換プログラム ") + c.program + " を起動できません '" +
                shown + "'",
            -1);
    }
    if (!run.ok()) Raise("画像ファイルを変換できません '" + shown + "'", -1);
    std::string png = plm::AddExt(fname, "png");
    if (!IsFile(png)) {
      Raise("'" + shown + "' の変換後の画像ファイル '" + console::SjisToUtf8(png) +
                "' がありません",
            -1);
    }
    return png;
  }
  return "";
}
