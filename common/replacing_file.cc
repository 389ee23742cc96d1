/*
 * The constructor picks between writing the target in place and writing a temporary file beside
 * it, and sets path_, place_ and temporary_; Commit renames path_ onto place_, and the destructor
 * removes path_ unless Commit succeeded.
 */
#include "common/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace files {

namespace {

std::string DirectoryOf(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  // A name without a slash leaves the temporary file in the working folder.
  if (slash == std::string::npos) return "";
  return name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The mode a newly created file would get, or the mode of the file being
// replaced, so that replacing does not change who may read it.
mode_t ModeFor(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  // umask can be read only by setting it, so 0 is set and the mask restored; a mask of 022 gives
  // 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    path_ = target_;
    return;
  }
  place_ = target_;
  struct stat lst;
  // stat followed the link; lstat tells whether the target itself is one, and a failed realpath
  // keeps the target as the place.
  if (exists && lstat(target_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(target_.c_str(), nullptr),
                                                     &std::free);
    if (real) place_ = real.get();
  }
  // For out/show.plm the pattern is out/.show.plm.XXXXXX, and mkstemp fills in the X's.
  std::string pattern = DirectoryOf(place_) + "." + BaseOf(place_) + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    throw ReplaceError("Cannot write " + target_ + ": " + std::strerror(errno) + ".");
  }
  fchmod(fd, ModeFor(exists ? &st : nullptr));
  close(fd);
  path_ = buf.data();
  temporary_ = true;
}

ReplacingFile::~ReplacingFile() {
  if (temporary_ && !committed_) std::remove(path_.c_str());
}

void ReplacingFile::Commit() {
  if (committed_) return;
  if (temporary_ && std::rename(path_.c_str(), place_.c_str()) != 0) {
    throw ReplaceError("Cannot write " + target_ + ": " + std::strerror(errno) + ".");
  }
  committed_ = true;
}

}  // namespace files
