/*
 * Turns the bytes of a MIDI file into a Song. Read checks the header, then walks each track with
 * WalkTrack, keeping every data byte, and converts each walked event with Decode, which names its
 * kind through KindOf. Only track 0 also feeds the song's measure and tempo maps.
 */
#include "song/song.h"

#include <algorithm>
#include <limits>

#include "song/smf.h"

namespace plm::song {

namespace {

EventKind KindOf(int status) {
  switch (status & 0xF0) {
    case 0x80: return EventKind::kNoteOff;
    case 0x90: return EventKind::kNoteOn;
    case 0xA0: return EventKind::kKeyPressure;
    case 0xB0: return EventKind::kController;
    case 0xC0: return EventKind::kProgram;
    case 0xD0: return EventKind::kChannelPressure;
    case 0xE0: return EventKind::kPitchBend;
    default: break;
  }
  if (status == kMeta) return EventKind::kMeta;
  if (status == kSysEx || status == kSysExEscape) return EventKind::kSysEx;
  return EventKind::kSystem;
}

// The song's event of one walked event.
Event Decode(const SmfEvent& e) {
  Event out;
  out.tick = e.tick;
  out.status = e.status;
  out.kind = KindOf(e.status);
  // Data bytes are masked to 7 bits and a missing one reads as 0, so a channel event cut short by
  // the end of the input still decodes.
  const int first = e.data.size() > 0 ? e.data[0] & 0x7F : 0;
  const int second = e.data.size() > 1 ? e.data[1] & 0x7F : 0;
  switch (out.kind) {
    case EventKind::kMeta:
      out.type = e.type;
      [[fallthrough]];
    case EventKind::kSysEx:
    case EventKind::kSystem:
      // Meta, system exclusive and other system events keep their bytes as they are and return
      // before the channel is set, so their channel stays 0.
      out.data.assign(e.data.begin(), e.data.end());
      return out;
    case EventKind::kPitchBend:
      // Fourteen bits, low byte first, centred: 0x00 0x40 gives 64 × 128 − 8192 = 0, and 0x7F 0x7F
      // gives 16383 − 8192 = 8191.
      out.value = (second << 7 | first) - 8192;
      break;
    case EventKind::kProgram:
    case EventKind::kChannelPressure:
      out.number = first;
      break;
    default:
      out.number = first;
      out.value = second;
      break;
  }
  out.channel = e.status & 0x0F;
  return out;
}

}  // namespace

std::optional<Song> Song::Read(std::span<const std::uint8_t> bytes) {
  SmfInput in(bytes);
  SmfHeader header;
  // Bit 15 marks the SMPTE form, so a division of 0x8000 or above, like 0, gives no ticks per
  // quarter note.
  if (!ReadHeader(in, header) || header.division == 0 || header.division >= 0x8000) {
    return std::nullopt;
  }
  in.Skip(header.length > 6 ? header.length - 6 : 0);
  Song song(static_cast<std::int64_t>(header.division));
  song.format_ = static_cast<int>(header.format);
  for (std::uint64_t i = 0; i < header.tracks && ReadTrackStart(in); ++i) {
    Track track;
    const bool conductor = i == 0;
    track.length = WalkTrack(in, std::numeric_limits<std::size_t>::max(), [&](const SmfEvent& e) {
      // Advance runs before the End of Track return, so the conductor's last delta also reaches
      // the measure map, while the End of Track event itself is never stored.
      if (conductor) song.measures_.Advance(e.delta);
      if (e.status == kMeta && e.type == kMetaEndOfTrack) return;
      if (e.status == kMeta && e.type == kMetaTrackName && track.name.empty()) {
        track.name.assign(e.data.begin(), e.data.end());
      }
      if (conductor && e.status == kMeta && e.type == kMetaTimeSignature) {
        song.measures_.AddSignature(e.tick, e.data);
      }
      if (conductor && e.status == kMeta && e.type == kMetaTempo && e.data.size() >= 3) {
        song.tempo_.AddTempo(e.tick, e.data[0] << 16 | e.data[1] << 8 | e.data[2]);
      }
      track.events.push_back(Decode(e));
    });
    song.length_ = std::max(song.length_, track.length);
    song.tracks_.push_back(std::move(track));
  }
  return song;
}

}  // namespace plm::song
