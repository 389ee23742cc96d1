// The one diagnostic type of the compiler. Every problem found in a script
// or its files travels as an `Error`: raised by SourceFiles::ErrorMessage,
// reported by the compilation's statement loop (or, for problems met while
// the compilation is set up, by the entry point).
#pragma once

#include <string>

class Error {
 public:
  // How the compilation treats a diagnostic. The values are fixed.
  enum ErrType {
    error = 0,     // reported and counted; compiling goes on
    fatal = 1,     // reported and counted; compiling stops
    warnning = 2,  // reported, not counted
  };

  // The message, UTF-8. Script text quoted in it has been converted from
  // Shift-JIS when the message was built (console::SjisToUtf8).
  std::string msg;
  // Name of the source file holding the position, as it was written; null
  // when no stored line holds the position. Borrowed from the SourceFiles
  // that raised the error, which must outlive the report.
  const char* fname = nullptr;
  // First byte of that line in the SourceFiles text (Shift-JIS); the line
  // runs to its LF or the end of the text. Null when there is no line.
  const char* line = nullptr;
  // Line number within its file; 0 when there is no line.
  int lineno = 0;
  // Column of the position, in bytes from the line's first byte.
  int point = 0;
  ErrType type = error;
  // An error met while the script files are read carries no location (the
  // reader that would hold its line is gone when it is reported). When an
  // "#include" line led to it, the innermost such line is named instead:
  // its file's name as written (UTF-8, owned) and its line number in that
  // file, counting every line. Empty and 0 otherwise.
  std::string sitefname;
  int sitelineno = 0;
  // The name that line's file was opened by (UTF-8, owned): `sitefname`,
  // or where it was found beside the file that includes it. Empty when
  // `sitefname` is.
  std::string sitepath;
};
