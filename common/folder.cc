/*
 * Tells whether a name leads to a directory, following symbolic links.
 */
#include "common/folder.h"

#include <sys/stat.h>

namespace files {

bool IsFolder(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace files
