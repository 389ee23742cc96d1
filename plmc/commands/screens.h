// The system's own screens and palettes. Script pages and palettes are 0
// to 32767; the top of the 16-bit range belongs to the system, so a script
// can never name these.
#pragma once

namespace plmc {

// The display screen (640 x 480): the picture the player presents; every
// repaint builds it from the displayed pages.
inline constexpr int kDisplayScreen = 65535;
// The pattern strip (640 x 16) that text with a pattern is copied from.
inline constexpr int kPatternScreen = 65534;
// The private text screen (640 x 480), laid over the displayed pages
// while text uses it.
inline constexpr int kTextScreen = 65533;
// A picture loaded for one drawing command and freed at its end.
inline constexpr int kPictureScreen = 65532;
// The lyric strip (640 x 16), where a text chunk is drawn before it is
// revealed in parts.
inline constexpr int kLyricScreen = 65531;

// The fade palette: each step of a fade is blended into it and shown.
inline constexpr int kFadePalette = 65534;
// The palette number of a picture drawn without a palette of its own: the
// picture's colours are not loaded into any palette.
inline constexpr int kNoPalette = 65535;

}  // namespace plmc
