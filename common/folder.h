// Telling a folder from a file. Opening a folder for reading succeeds on
// Linux and only the first read fails, so a program that opened a name
// asks this to say "a folder" rather than "not found" or "too short".
#pragma once

#include <string>

namespace files {

// Whether `name` leads to a folder (a symbolic link is followed).
bool IsFolder(const std::string& name);

}  // namespace files
