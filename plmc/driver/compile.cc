#include "plmc/driver/compile.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/file_identity.h"
#include "plmc/driver/report.h"

namespace {

// The data records of one compilation, over all runs, take at most 64 MiB,
// or 64 bytes for each byte of script text read if that is more: far above
// any real show, and few enough that a script of a few lines cannot make
// the compiler take more memory or time than a machine has.
constexpr uint64_t kDataLimitFloor = uint64_t{64} << 20;
constexpr uint64_t kDataPerScriptByte = 64;

}  // namespace

Compiler::Compiler(const char* in, const char* out, const char* smf, bool db, bool utf8,
                   bool smf_required)
    : debug(db), console_(console::DetectCodeset()), outname_(console_.ToUtf8(out)) {
  DisplayMessage("Reading " + console_.ToUtf8(in) + "...");
  infile = std::make_unique<SourceFiles>(
      in, utf8 ? ScriptEncoding::Utf8 : ScriptEncoding::ByMark);
  Prepare(out, smf, smf_required);
}

Compiler::Compiler(std::unique_ptr<SourceFiles> in, const char* out, const char* smf,
                   bool db)
    : debug(db), console_(console::DetectCodeset()), outname_(console_.ToUtf8(out)) {
  infile = std::move(in);
  Prepare(out, smf);
}

void Compiler::Prepare(const char* out, const char* smf, bool smf_required) {
  smfname_ = smf;
  RefuseOverwrite(out, smf);
  // The song is read before the output exists: a MIDI file that blocks (a
  // pipe) or a run killed meanwhile leaves nothing behind.
  bool ok = timing.ReadSMF(smf);
  const std::string report = "Read SMF " + console_.ToUtf8(smf) + "..." +
                             (ok ? "ok." : "failed. ignored time signature information.");
  // A song named on the command line that cannot be read would time the
  // show wrongly: the run ends with the old PLM file left as it was.
  if (!ok && smf_required) {
    DisplayMessage(report);
    Error err;
    err.msg = "MIDIファイルが読めません '" + console_.ToUtf8(smf) + "'";
    err.type = Error::error;
    throw err;
  }
  OpenOutput(out);
  output->SetDataLimit(std::max(kDataLimitFloor, kDataPerScriptByte * infile->TextRead()));
  DisplayMessage(report);
}

// The writer completes its file before that file's temporary name goes.
Compiler::~Compiler() { output.reset(); }

void Compiler::OpenOutput(const char* out) {
  try {
    outfile_ = std::make_unique<files::ReplacingFile>(out);
    output = std::make_unique<plm::PBinaryOut>(outfile_->path().c_str());
  } catch (const files::ReplaceError&) {
  }
  if (output == nullptr || !output->ok()) {
    output.reset();
    outfile_.reset();
    infile->ErrorMessage("出力ファイルが作成できません '" + outname_ + "'",
                         Error::error, 0);
  }
}

// The output must not be one of the files the compilation reads: writing
// it would destroy the input before, or while, it is used.
void Compiler::RefuseOverwrite(const char* out, const char* smf) {
  const std::optional<files::FileIdentity> target = files::IdentityOf(out);
  if (!target) return;  // a new file cannot be an input
  const auto& ids = infile->GetFileIdentities();
  std::string input;
  for (std::size_t i = 0; i < ids.size() && input.empty(); ++i) {
    if (ids[i] != *target) continue;
    const char* name = infile->GetSourceFilename(static_cast<int>(i));
    input = SourceFiles::NameForMessage(name, i != 0);
  }
  if (input.empty() && files::SameFile(out, smf)) input = console_.ToUtf8(smf);
  if (input.empty()) return;
  infile->ErrorMessage("出力ファイル '" + outname_ + "' は入力ファイル '" +
                           input + "' と同じファイルです",
                       Error::error, 0);
}

// Runs once: the compilation starts from the state its members were
// constructed with.
int Compiler::Execute() {
  bool go = true;
  const std::vector<Error> readerrors = infile->ReadErrors();
  for (std::size_t i = 0; go && i < readerrors.size(); ++i) go = Account(readerrors[i]);
  if (go) {
    next = infile->GetToken();
    tokenlost = false;
  }

  while (go) {
    try {
      // After a lexical error the statement starts at a fresh token.
      if (tokenlost) TakeToken();
      if (next == nullptr) break;
      CompileStatement();
    } catch (const Error& err) {
      go = Account(err);
    }
  }

  // What the last time slot drew is shown before the data block closes. Its
  // repaint may be what passes the bound on the data: that ends the
  // compilation at the last statement as well.
  const bool limitpassed = output->DataLimitPassed();
  PaintVram();
  if (!limitpassed && output->DataLimitPassed()) {
    try {
      RaiseDataLimit();
    } catch (const Error& err) {
      Account(err);
    }
  }
  output->End();
  if (errors != 0) {
    SuggestUtf8Switch();
    DisplayMessage("エラーが " + std::to_string(errors) + " 個あります");
  }
  DisplayMessage("コンパイル終了");
  return errors;
}

// A UTF-8 script read as Shift-JIS fails in ways that do not say why
// (strings left open, garbled text): a compilation with errors says once,
// as a warning, not counted, that a file looked like UTF-8.
void Compiler::SuggestUtf8Switch() {
  const int source = infile->LooksLikeUtf8();
  if (source < 0) return;
  Error hint;
  hint.type = Error::warnning;
  hint.msg = "UTF-8のスクリプトのようです '" +
             SourceFiles::NameForMessage(infile->GetSourceFilename(source), source != 0) +
             "' (UTF-8のスクリプトは /U を付けてコンパイルして下さい)";
  ErrorReport(hint);
}

void Compiler::CompileStatement() {
  if (oldtime != time) {
    // The repaint of the time slot that ends carries that slot's tick.
    PaintVram();
    // Every statement keeps `time` within 0 to kMaxTick.
    output->SetTime(static_cast<unsigned long>(time));
    oldtime = time;
  }
  // Nothing may enter the header block, where the Debug record's code names
  // the compiler (HeaderCode::CompilerName).
  if (debug && !headeropen) WriteDebugRecord();
  // Records dropped at the bound on the data end the compilation, whatever
  // else the statement raised.
  try {
    Parse();
  } catch (const Error&) {
    if (!output->DataLimitPassed()) throw;
  }
  if (output->DataLimitPassed()) RaiseDataLimit();
}

void Compiler::CheckDataRoom(uint64_t bytes) const {
  if (!output->DataFits(bytes)) RaiseDataLimit();
}

void Compiler::RaiseDataLimit() const {
  infile->ErrorMessage(
      "出力するデータが多すぎます (" + std::to_string(output->DataLimit()) + " バイトまで)",
      Error::fatal, place);
}

// The record names the line of the statement's first byte. Statements
// only move forward, so the line is searched onward from the last one.
void Compiler::WriteDebugRecord() {
  SourceFiles::Line line;
  if (infile->GetLineDataFrom(next->start, debugline, line)) {
    output->Debug(line.source, line.line);
  }
}

bool Compiler::Account(const Error& err) {
  ErrorReport(err);
  if (err.type == Error::warnning) return true;
  ++errors;
  if (err.type == Error::fatal) {
    DisplayMessage("致命的エラーによりコンパイルを中断します。");
    return false;
  }
  if (errors > 20) {
    DisplayMessage("エラーが多すぎるのでコンパイルを中断します。");
    return false;
  }
  return true;
}

std::vector<std::string> Compiler::InputFiles() const {
  std::vector<std::string> names;
  for (int i = 0; i < infile->GetSources(); ++i)
    if (const char* path = infile->GetSourcePath(i)) names.emplace_back(path);
  names.push_back(smfname_);
  for (const auto& [path, conversion] : conversions_) names.push_back(path);
  return names;
}

bool Compiler::CloseOutput() {
  if (output == nullptr) return true;
  bool ok = output->Close();
  if (ok) {
    try {
      outfile_->Commit();
    } catch (const files::ReplaceError&) {
      ok = false;
    }
  }
  if (!ok) DisplayMessage("出力ファイルに書き込めません '" + outname_ + "'");
  return ok;
}

void Compiler::DisplayMessage(const char* s) {
  std::string text = "\n";
  text += console_.FromUtf8(s);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Compiler::DisplayMessage(const std::string& s) { DisplayMessage(s.c_str()); }

void Compiler::ErrorReport(const Error& err) {
  if (reportform == plmc::ReportForm::Gnu) {
    std::string path;
    if (err.fname != nullptr && infile != nullptr) path = plmc::OpenedFileName(*infile, err.fname);
    DisplayMessage(plmc::FormatGnuReport(err, path, console_.codeset()));
    return;
  }
  std::string fname;
  if (err.fname != nullptr) {
    // The main script is named on the command line, includes in the script.
    bool main = infile != nullptr && infile->GetSources() > 0 &&
                err.fname == infile->GetSourceFilename(0);
    fname = SourceFiles::NameForMessage(err.fname, !main);
  }
  for (const std::string& line : plmc::FormatReport(err, fname, console_.codeset())) {
    DisplayMessage(line);
  }
}
