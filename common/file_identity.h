// Telling whether two names lead to one file: by the device and inode
// number of the file each leads to.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace files {

struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a stat(2) or fstat(2) described.
FileIdentity IdentityOf(const struct stat& st);

// The identity of the file `name` leads to, symbolic links followed;
// nothing when there is none to examine (a missing file, a name in a
// folder that cannot be searched).
std::optional<FileIdentity> IdentityOf(const std::string& name);

// Whether the names lead to one file: the same name, or two names (links,
// symbolic links, other spellings) of the same device and inode.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace files
