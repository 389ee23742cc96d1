// The grammar follows the tokenizer of plmc (plmc/source/tokenizer.cc) and
// the reading of its lines (plmc/source/source.cc):
//  - a line whose first non-blank character is "#" is a directive, taken
//    before the tokenizer sees the text: `#include "name"` (any case) or
//    ignored;
//  - "$" starts a text line that runs to the end of the line;
//  - "//" starts a comment that runs to the end of the line;
//  - a string is in double quotes on one line, a backslash taking the next
//    character literally;
//  - a number starts with a digit and takes every hexadecimal digit after
//    it ("0x" hexadecimal, a leading "0" octal);
//  - a name starts with a letter, "_" or "@" and goes on over the bytes
//    0x30 to 0x7F that are not punctuation; it is a command when, without
//    one leading "@", it is a row of the command table in any case.
#include "editors/gen/editor_files.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace editors {
namespace {

using Json = nlohmann::ordered_json;

// The characters that go on a name after its first (the tokenizer's
// identifier tail), as a character class of Oniguruma and of Vim.
constexpr std::string_view kNameTailOnig = R"([0-9?@A-Z\[\\\]^_`a-z~\x7F])";
constexpr std::string_view kNameTailVim = R"([0-9?@A-Za-z[\\\]^_`~])";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The names sorted without regard to case, each spelling once.
std::vector<std::string> SortedNames(std::span<const std::string_view> names) {
  std::vector<std::string> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const std::string& a, const std::string& b) {
                             return Lower(a) == Lower(b);
                           }),
               sorted.end());
  return sorted;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

Json Scope(std::string_view name) { return Json{{"name", name}}; }

Json Match(std::string_view pattern, std::string_view name) {
  return Json{{"match", pattern}, {"name", name}};
}

Json Include(std::string_view name) { return Json{{"include", name}}; }

Json Grammar(std::span<const std::string_view> names) {
  Json repository;
  repository["directive"] = {
      {"comment",
       "A line whose first non-blank character is # is a directive: #include \"name\" "
       "(any case) inserts a file, anything else is ignored."},
      {"patterns",
       Json::array(
           {{{"match", R"(^\s*((#)(?i:include))\s*((")([^"]*)("))(.*)$)"},
             {"name", "meta.preprocessor.include.epl"},
             {"captures",
              {{"1", Scope("keyword.control.directive.include.epl")},
               {"2", Scope("punctuation.definition.directive.epl")},
               {"3", Scope("string.quoted.double.include.epl")},
               {"4", Scope("punctuation.definition.string.begin.epl")},
               {"5", Scope("entity.name.include.epl")},
               {"6", Scope("punctuation.definition.string.end.epl")},
               {"7", Scope("comment.line.ignored.epl")}}}},
            {{"match", R"(^\s*((#)(?i:include)).*$)"},
             {"name", "invalid.illegal.include.epl"}},
            {{"match", R"(^\s*(#).*$)"},
             {"name", "comment.line.number-sign.epl"},
             {"captures", {{"1", Scope("punctuation.definition.comment.epl")}}}}})}};
  repository["comment"] = {
      {"match", "(//).*$"},
      {"name", "comment.line.double-slash.epl"},
      {"captures", {{"1", Scope("punctuation.definition.comment.epl")}}}};
  repository["text-line"] = {
      {"comment",
       "$ and the rest of its line: text, with the step lists |4,8| of mode 2 (lengths, "
       "dots, ties) or the groups |AB| of mode 3, the pause _ of mode 3, and a final ; "
       "that keeps the cursor on the line."},
      {"begin", R"(\$)"},
      {"beginCaptures", {{"0", Scope("punctuation.definition.text-line.epl")}}},
      {"end", "$"},
      {"name", "meta.text-line.epl"},
      {"contentName", "string.unquoted.text-line.epl"},
      {"patterns",
       Json::array({Include("#step-list"),
                    Match(R"(\|)", "punctuation.separator.piece.epl"),
                    Match("_", "constant.character.pause.epl"),
                    Match(";$", "punctuation.terminator.text-line.epl")})}};
  repository["step-list"] = {
      {"match", R"((\|)([^|]*)(\|))"},
      {"captures",
       {{"1", Scope("punctuation.definition.step-list.begin.epl")},
        {"2",
         {{"name", "meta.step-list.epl"},
          {"patterns", Json::array({Match("[0-9]+", "constant.numeric.length.epl"),
                                    Match(R"(\.)", "keyword.operator.dot.epl"),
                                    Match(R"(\^)", "keyword.operator.tie.epl"),
                                    Match(",", "punctuation.separator.length.epl")})}}},
        {"3", Scope("punctuation.definition.step-list.end.epl")}}}};
  repository["string"] = {
      {"comment", "A string ends at its closing quote or, unclosed, at the end of the line."},
      {"begin", "\""},
      {"beginCaptures", {{"0", Scope("punctuation.definition.string.begin.epl")}}},
      {"end", "\"|$"},
      {"endCaptures", {{"0", Scope("punctuation.definition.string.end.epl")}}},
      {"name", "string.quoted.double.epl"},
      {"patterns", Json::array({Match(R"(\\.)", "constant.character.escape.epl")})}};
  repository["number"] = {
      {"patterns", Json::array({Match("0[xX][0-9a-fA-F]*", "constant.numeric.hex.epl"),
                                Match("0[0-9a-fA-F]+", "constant.numeric.octal.epl"),
                                Match("[1-9][0-9a-fA-F]*|0", "constant.numeric.decimal.epl")})}};
  repository["command"] = {
      {"comment", "The names of the command table, in any case, with an optional @."},
      {"match", CommandPattern(names)},
      {"name", "support.function.epl"},
      {"captures", {{"1", Scope("punctuation.definition.function.epl")}}}};
  repository["name"] = Match("[A-Za-z_@]" + std::string(kNameTailOnig) + "*",
                             "variable.other.identifier.epl");
  repository["step"] = Match("&", "keyword.control.step.epl");
  repository["punctuation"] = {
      {"patterns", Json::array({Match(R"(\()", "punctuation.section.parens.begin.epl"),
                                Match(R"(\))", "punctuation.section.parens.end.epl"),
                                Match(",", "punctuation.separator.comma.epl"),
                                Match(";", "punctuation.terminator.statement.epl"),
                                Match("[{}]", "punctuation.section.block.epl")})}};
  repository["operator"] = Match("==|!=|<=|>=|[-+*/%=<>!|:]", "keyword.operator.epl");

  Json patterns = Json::array();
  for (const char* rule : {"directive", "comment", "text-line", "string", "number", "command",
                           "name", "step", "punctuation", "operator"}) {
    patterns.push_back(Include(std::string("#") + rule));
  }
  return Json{{"$schema",
               "https://raw.githubusercontent.com/martinring/tmlanguage/master/tmlanguage.json"},
              {"name", "EPL"},
              {"scopeName", "source.epl"},
              {"comment",
               "Written by epl_grammar from plmc's command table (make grammars): do not edit."},
              {"fileTypes", Json::array({"epl"})},
              {"patterns", patterns},
              {"repository", repository}};
}

std::string LanguageConfiguration() {
  Json config = {
      {"comments", {{"lineComment", "//"}}},
      {"brackets", Json::array({Json::array({"(", ")"}), Json::array({"{", "}"})})},
      {"autoClosingPairs",
       Json::array({{{"open", "("}, {"close", ")"}},
                    {{"open", "{"}, {"close", "}"}},
                    {{"open", "\""}, {"close", "\""}, {"notIn", Json::array({"string", "comment"})}}})},
      {"surroundingPairs", Json::array({Json::array({"(", ")"}), Json::array({"\"", "\""})})},
      {"wordPattern", "@?[A-Za-z_][0-9A-Za-z_]*|0[xX][0-9a-fA-F]*|[0-9][0-9a-fA-F]*"}};
  return config.dump(2) + "\n";
}

std::string VimSyntax(std::span<const std::string_view> names) {
  const std::string tail(kNameTailVim);
  std::string text = R"(" Vim syntax file
" Language:  EPL, the show scripts that plmc compiles
" Written by epl_grammar from plmc's command table (make grammars): do not edit.

if exists("b:current_syntax")
  finish
endif

" Command names match in any case; so does #include.
syn case ignore

" A name: a letter, "_" or "@", then the bytes 0x30 to 0x7F that are not
" punctuation. A command is a name of the command table, with an optional "@".
)";
  text += "syn match eplName \"\\v[A-Za-z_@]" + tail + "*\"\n";
  text += "syn match eplFunction \"\\v\\@?%(" + Join(SortedNames(names), "|") + ")" + tail +
          "@!\"\n";
  text += R"(
" Numbers: hexadecimal 0x.., octal with a leading 0, decimal.
syn match eplNumber "\v0[xX]\x*|0\x+|[1-9]\x*|0"

" A string on one line; a backslash takes the next character literally.
syn region eplString start=+"+ end=+"\|$+ contains=eplEscape
syn match eplEscape +\\.+ contained

" "&": one step of SetDelta.
syn match eplStep "&"

" "$" and the rest of its line: the step lists |4,8| of mode 2 (lengths,
" dots "." and ties "^"), the groups |AB| of mode 3, the pause "_" and a
" final ";" that keeps the cursor on the line.
syn region eplTextLine matchgroup=eplTextStart start=+\$+ end=+$+ keepend contains=eplStepList,eplPieceBar,eplPause,eplTextEnd
syn match eplPieceBar +|+ contained
syn match eplStepList +|[^|]*|+ contained contains=eplLength,eplLengthMark
syn match eplLength +\d\++ contained
syn match eplLengthMark +[.^,]+ contained
syn match eplPause +_+ contained
syn match eplTextEnd +;$+ contained

syn match eplComment +//.*$+

" A line whose first non-blank character is "#": #include "name", or
" ignored.
syn match eplDirective +^\s*\zs#.*$+
syn match eplInclude +^\s*\zs#include\s*"[^"]*".*$+ contains=eplIncludeFile
syn match eplIncludeFile +"[^"]*"+ contained

hi def link eplFunction    Function
hi def link eplName        Identifier
hi def link eplNumber      Number
hi def link eplString      String
hi def link eplEscape      SpecialChar
hi def link eplStep        Statement
hi def link eplTextStart   Statement
hi def link eplTextLine    String
hi def link eplStepList    Special
hi def link eplLength      Number
hi def link eplLengthMark  Operator
hi def link eplPieceBar    Special
hi def link eplPause       Special
hi def link eplTextEnd     Delimiter
hi def link eplComment     Comment
hi def link eplDirective   Comment
hi def link eplInclude     Include
hi def link eplIncludeFile String

let b:current_syntax = "epl"
)";
  return text;
}

constexpr std::string_view kVimFtdetect = R"(" EPL show scripts: *.epl
au BufRead,BufNewFile *.epl setfiletype epl
)";

constexpr std::string_view kVimFtplugin = R"(" EPL show scripts: comments, and :make with plmc's diagnostics in the
" form errorformat reads (plmc --diagnostics=gnu).
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=//\ %s comments=://
setlocal makeprg=plmc\ --diagnostics=gnu\ %:r
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ fatal\ %trror:\ %m
let b:undo_ftplugin = "setlocal commentstring< comments< makeprg< errorformat<"
)";

}  // namespace

std::string CommandPattern(std::span<const std::string_view> names) {
  return "(@)?(?i:" + Join(SortedNames(names), "|") + ")(?!" + std::string(kNameTailOnig) + ")";
}

std::vector<EditorFile> EditorFiles(std::span<const std::string_view> names) {
  return {
      {"editors/vscode/syntaxes/epl.tmLanguage.json", Grammar(names).dump(2) + "\n"},
      {"editors/vscode/language-configuration.json", LanguageConfiguration()},
      {"editors/vim/syntax/epl.vim", VimSyntax(names)},
      {"editors/vim/ftdetect/epl.vim", std::string(kVimFtdetect)},
      {"editors/vim/ftplugin/epl.vim", std::string(kVimFtplugin)},
  };
}

}  // namespace editors
