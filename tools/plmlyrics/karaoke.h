// The syllables a karaoke song carries itself. Lyric events (meta 0x05) in
// the style of the recommended practice for lyrics: a carriage return ends a
// line, a line feed starts a new screen. Without any, the text events (meta
// 0x01) of the words track of a .kar file: "\" at the start of a syllable
// starts a new screen, "/" a new line, and events starting with "@" are the
// file's header (title @T, language @L, information @I), not lyrics.
#pragma once

#include <optional>
#include <string>

#include "song/song.h"
#include "tools/plmlyrics/lyrics.h"
#include "tools/plmlyrics/text_encoding.h"

namespace plm::lyrics {

struct KaraokeResult {
  Lyrics lyrics;
  // "lyric events" or "text events of track N".
  std::string source;
  // Characters that became "?" (see ConvertText).
  int replaced = 0;
};

// Reads the lyrics of `song`. `encoding` is the iconv name of its text,
// or empty to judge it from the bytes. Nothing when the song holds neither
// lyric events nor text events that are not header lines.
std::optional<KaraokeResult> ReadKaraoke(const song::Song& song, const std::string& encoding,
                                         ScriptEncoding to);

}  // namespace plm::lyrics
