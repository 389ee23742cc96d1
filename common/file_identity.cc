/*
 * Identifies files by the device and inode numbers from stat, so two names compare equal when they
 * reach one file.
 */
#include "common/file_identity.h"

namespace files {

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

bool SameFile(const std::string& a, const std::string& b) {
  // Equal names match even when neither of them exists.
  if (a == b) return true;
  const std::optional<FileIdentity> ia = IdentityOf(a);
  return ia && ia == IdentityOf(b);
}

}  // namespace files
