// Replacing an output file whole or not at all.
//
// The new content is written to a temporary file in the target's directory
// and renamed over the target only when it is complete, so a failed write
// leaves the old file (which may be the tool's own input) untouched and no
// half-written file behind. A target that exists and is not a regular file
// (a device such as /dev/full, a pipe) is written in place instead: renaming
// over it would replace the device. A target that is a symbolic link has
// the file it leads to replaced, and stays a link.
#pragma once

#include <stdexcept>
#include <string>

namespace files {

// The target cannot be written; the message names it and says why.
class ReplaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplacingFile {
 public:
  // Prepares the file to write. Throws ReplaceError when no temporary file
  // can be created beside `target`.
  explicit ReplacingFile(std::string target);
  // Removes the temporary file unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The name to open and write: the temporary file, or the target itself.
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  // Puts the written file in place of the target. Throws ReplaceError when
  // it cannot. Call it only after the file at path() is closed without
  // error.
  void Commit();

 private:
  std::string target_;
  std::string place_;  // where the finished file goes: the target, or the file its link leads to
  std::string path_;
  bool temporary_ = false;
  bool committed_ = false;
};

}  // namespace files
