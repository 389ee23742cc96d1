/*
 * Pictures resolves a picture name to a decoded PNG and caches the outcome for each name, a
 * placeholder included, so each name is read and warned about once. Absolute names are tried as
 * given; any other name is tried under each folder of folders_ in order.
 */
#include "tools/plmview/pictures.h"

#include <system_error>

#include "picture/png_reader.h"

namespace plm::view {

picture::PngPicture Pictures::Placeholder() {
  picture::PngPicture p;
  p.width = kPlaceholderWidth;
  p.height = kPlaceholderHeight;
  p.palette = {{0, 0, 0}, {255, 0, 255}};
  p.pixels.resize(size_t(kPlaceholderWidth) * size_t(kPlaceholderHeight));
  // Draws a checkerboard of kPlaceholderSquare squares, using palette index 1 where a square's
  // column and row add up to an odd number.
  for (int y = 0; y < kPlaceholderHeight; ++y)
    for (int x = 0; x < kPlaceholderWidth; ++x)
      p.pixels[size_t(y) * size_t(kPlaceholderWidth) + size_t(x)] =
          ((x / kPlaceholderSquare + y / kPlaceholderSquare) % 2) ? 1 : 0;
  return p;
}

const picture::PngPicture& Pictures::Get(const std::string& name) {
  auto it = cache_.find(name);
  if (it != cache_.end()) return it->second;
  std::filesystem::path path(name);
  std::vector<std::filesystem::path> candidates;
  if (path.is_absolute()) {
    candidates.push_back(path);
  } else {
    for (const std::filesystem::path& folder : folders_) candidates.push_back(folder / path);
  }
  std::string problem = "not found";
  for (const std::filesystem::path& candidate : candidates) {
    // Each path tried goes into files_, found or not. The first path that exists decides the
    // result, and a read error ends the search instead of trying later folders.
    files_.push_back(candidate.string());
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) continue;
    try {
      return cache_.emplace(name, picture::ReadPng(candidate.string())).first->second;
    } catch (const picture::PictureError& e) {
      problem = e.what();
      break;
    }
  }
  log_.Warn("picture '" + name + "': " + problem + "; a placeholder is drawn");
  return cache_.emplace(name, Placeholder()).first->second;
}

}  // namespace plm::view
