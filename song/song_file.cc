/*
 * Reads a whole file into memory 64 KiB at a time. It refuses a file that cannot be opened or
 * read, that does not begin with "MThd", or that grows past 64 MiB.
 */
#include "song/song_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plm::song {

bool ReadSongFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& error) {
  constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), std::fclose);
  if (!f) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  std::uint8_t chunk[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    // The name is checked after every chunk, so a file that starts with anything else stops after
    // its first chunk and is refused below as no MIDI file.
    if (bytes.size() >= 4 && !std::equal(bytes.begin(), bytes.begin() + 4, "MThd")) break;
    if (bytes.size() > kMaxBytes) {
      error = "too large for a song (over 64 MiB)";
      return false;
    }
  }
  if (std::ferror(f.get())) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd")) {
    error = "not a MIDI file";
    return false;
  }
  return true;
}

}  // namespace plm::song
