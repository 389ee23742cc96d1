// The song synthesised: a Standard MIDI File rendered offline to stereo
// float samples with libfluidsynth and a General MIDI soundfont.
//
// Every event reaches the synthesiser at its own sample, computed from the
// song library's tempo map; the synthesiser is advanced in its blocks of
// kBlockFrames frames between events, so a note sounds from the block
// boundary nearest its time (at most half a block, 32 frames, away). The
// synthesiser's settings that could differ between machines or runs (its
// chorus and reverb, threads, sample loading) are fixed here, so the same
// song and settings give the same samples on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "song/song.h"

namespace plm::synth {

// Every failure a user must see: one line, the program prints it and exits 1.
class SynthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where Debian's General MIDI soundfonts lie, in the order they are
// preferred: fluid-soundfont-gm, timgm6mb-soundfont, and the sf3 that the
// system's alternatives name.
inline constexpr const char* kDefaultSoundfonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

// The soundfont to use: `named` when not empty (must be readable), else the
// first that can be read of kDefaultSoundfonts; none -> SynthError naming
// the packages to install.
std::string FindSoundfont(const std::string& named);
// The same with other places to look than kDefaultSoundfonts.
std::string FindSoundfont(const std::string& named, std::span<const char* const> candidates);

struct Settings {
  std::string soundfont;          // a path (FindSoundfont's answer)
  int sample_rate = 48000;        // 44100 or 48000 (8000 to 96000 work)
  double release_seconds = 2.0;   // rendered past the song's last event
};

// Frames the synthesiser renders at once; events take effect on its block
// boundaries.
inline constexpr int kBlockFrames = 64;

// Renders a song offline, sample-timed from the song library's tempo map:
// each event reaches the synthesiser at its exact sample. Deterministic:
// same song + settings -> same samples. Render and Seek allocate nothing, so
// an audio callback may call them.
class SongRenderer {
 public:
  SongRenderer(const plm::song::Song& song, const Settings& settings);  // throws SynthError
  ~SongRenderer();
  SongRenderer(const SongRenderer&) = delete;
  SongRenderer& operator=(const SongRenderer&) = delete;

  int sample_rate() const { return sample_rate_; }
  int64_t total_frames() const { return total_frames_; }  // song end + release, in stereo frames
  // total_frames() of a renderer of `song` with `settings`, known before
  // the soundfont is read.
  static int64_t TotalFrames(const song::Song& song, const Settings& settings);
  int64_t song_frames() const { return song_frames_; }    // the song's end alone
  int64_t position() const { return position_; }          // frames rendered so far (or sought to)
  // The frame at which `tick` (song ticks from its start) sounds.
  int64_t FrameOf(int64_t tick) const;

  // Writes up to `frames` stereo frames, interleaved L R float, into `out`;
  // returns how many were written; 0 once total_frames() is reached.
  size_t Render(float* out, size_t frames);
  // Moves to `frame` (for a live player's seeking): all notes off, then the
  // program changes, controllers and pitch bends in force at that frame are
  // re-sent; notes start from there. A frame past the end is the end.
  void Seek(int64_t frame);

 private:
  // One event for the synthesiser, at its frame.
  struct Message {
    int64_t frame = 0;
    song::EventKind kind = song::EventKind::kMeta;
    uint8_t channel = 0;
    uint8_t number = 0;   // key, controller, program or pressure
    int16_t value = 0;    // velocity, controller value, pitch bend around 0
    // System exclusive: the bytes between F0 and F7 in sysex_.
    uint32_t sysex_begin = 0;
    uint32_t sysex_size = 0;
    // Index of the next message that makes this one's effect void when
    // both lie before a seek's frame (the same controller, pitch bend,
    // pressure or program on the same channel); messages_.size() for none.
    size_t superseded_by = 0;
  };
  struct Fluid;

  void Send(const Message& m);
  // Renders the next block into block_, after sending the messages due.
  void RenderBlock();

  int sample_rate_;
  int64_t song_frames_ = 0;
  int64_t total_frames_ = 0;
  int64_t position_ = 0;
  song::TempoMap tempo_;
  std::vector<Message> messages_;
  std::vector<uint8_t> sysex_;
  size_t next_ = 0;  // the first message not sent
  std::unique_ptr<Fluid> fluid_;
  float block_[2 * kBlockFrames] = {};
  int block_used_ = 0;    // frames of block_ handed out
  int block_filled_ = 0;  // frames of block_ rendered
};

}  // namespace plm::synth
