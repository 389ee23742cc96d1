// The pictures that load records name: PNG files looked up relative to the
// PLM file's folder, then the working directory, read once and kept. A
// picture that is missing or cannot be read gives one warning naming it
// and stands in as a placeholder of the player's screen size, 640 x 480, so
// that any rectangle a show copies from it shows: a checker pattern of
// 16-pixel squares in indices 0 (black, top-left) and 1 (magenta).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "picture/png_picture.h"

namespace plm::view {

// Where the player's remarks go: one line each, printed as warnings.
class Log {
 public:
  virtual ~Log() = default;
  virtual void Warn(const std::string& message) = 0;
};

inline constexpr int kPlaceholderWidth = 640;
inline constexpr int kPlaceholderHeight = 480;
inline constexpr int kPlaceholderSquare = 16;

class Pictures {
 public:
  // `folders` are searched in order for names that are not absolute.
  Pictures(std::vector<std::filesystem::path> folders, Log& log)
      : folders_(std::move(folders)), log_(log) {}

  const picture::PngPicture& Get(const std::string& name);

  // The files the pictures were read from, and those looked for before
  // them or in vain: a watch draws again when one of them changes.
  const std::vector<std::string>& files() const { return files_; }

  static picture::PngPicture Placeholder();

 private:
  std::vector<std::filesystem::path> folders_;
  Log& log_;
  std::map<std::string, picture::PngPicture> cache_;
  std::vector<std::string> files_;
};

}  // namespace plm::view
