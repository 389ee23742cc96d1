// Reading a MIDI file from disk for the tools that take a song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plm::song {

// Reads the MIDI file `name` whole into `bytes`. False with the reason in
// `error` ("cannot open: ...", "cannot read: ...", "not a MIDI file", "too
// large for a song (over 64 MiB)"); reading stops as soon as the file does
// not start as a MIDI file ("MThd"), so a device that never ends is refused
// at once.
bool ReadSongFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace plm::song
