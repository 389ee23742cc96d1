#include "synth/synth.h"

#include <fluidsynth.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/unique_file.h"
#include "song/smf.h"

namespace plm::synth {
namespace {

// A file that opens and yields its first byte, or is empty; a folder does
// not. On failure `why` says what the system answered.
bool Readable(const std::string& path, std::string& why) {
  errno = 0;
  files::UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (file && (std::fgetc(file.get()) != EOF || !std::ferror(file.get()))) return true;
  why = errno != 0 ? std::strerror(errno) : "cannot be read";
  return false;
}

// libfluidsynth prints its errors and warnings on the console unless told
// otherwise; every failure the renderer must report it reports itself.
void QuietLibrary() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
    fluid_set_log_function(level, nullptr, nullptr);
}

// libinstpatch, which libfluidsynth tries on a file its own loader
// refuses, reports through GLib's log, on the console; while a soundfont
// loads, that log is silent.
class QuietGlib {
 public:
  QuietGlib() : old_(g_log_set_default_handler(Discard, nullptr)) {}
  ~QuietGlib() { g_log_set_default_handler(old_, nullptr); }
  QuietGlib(const QuietGlib&) = delete;
  QuietGlib& operator=(const QuietGlib&) = delete;

 private:
  static void Discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
  GLogFunc old_;
};

// The settings that make a render the same on every machine and run: one
// thread, no locking, samples loaded whole, and the effects at fixed
// values (libfluidsynth's own defaults of this version, stated here so a
// changed default or a user's settings file cannot change them).
void FixSettings(fluid_settings_t* s, int sample_rate) {
  fluid_settings_setnum(s, "synth.sample-rate", sample_rate);
  fluid_settings_setint(s, "synth.cpu-cores", 1);
  fluid_settings_setint(s, "synth.threadsafe-api", 0);
  fluid_settings_setint(s, "synth.lock-memory", 0);
  fluid_settings_setint(s, "synth.dynamic-sample-loading", 0);
  fluid_settings_setint(s, "synth.verbose", 0);
  fluid_settings_setint(s, "synth.polyphony", 256);
  fluid_settings_setint(s, "synth.midi-channels", 16);
  fluid_settings_setstr(s, "synth.midi-bank-select", "gs");
  fluid_settings_setint(s, "synth.audio-channels", 1);
  fluid_settings_setint(s, "synth.audio-groups", 1);
  fluid_settings_setint(s, "synth.effects-channels", 2);
  fluid_settings_setint(s, "synth.effects-groups", 1);
  fluid_settings_setnum(s, "synth.gain", 0.2);
  fluid_settings_setint(s, "synth.reverb.active", 1);
  fluid_settings_setnum(s, "synth.reverb.room-size", 0.2);
  fluid_settings_setnum(s, "synth.reverb.damp", 0.0);
  fluid_settings_setnum(s, "synth.reverb.width", 0.5);
  fluid_settings_setnum(s, "synth.reverb.level", 0.9);
  fluid_settings_setint(s, "synth.chorus.active", 1);
  fluid_settings_setint(s, "synth.chorus.nr", 3);
  fluid_settings_setnum(s, "synth.chorus.level", 2.0);
  fluid_settings_setnum(s, "synth.chorus.speed", 0.3);
  fluid_settings_setnum(s, "synth.chorus.depth", 8.0);
}

// Controllers whose effect depends on the messages around them (bank
// select, data entry and the parameter numbers it is for, the channel mode
// messages): a seek re-sends every one of them, in order. Any other
// controller's last value is all that counts.
bool SequenceMatters(int controller) {
  return controller == 0 || controller == 32 || controller == 6 || controller == 38 ||
         (controller >= 96 && controller <= 101) || controller >= 120;
}

// Which of a channel's settings a message sets, for finding the message
// that replaces it: 0-127 a controller, then pitch bend, channel pressure,
// program; -1 for messages that set nothing a later one replaces.
int SettingOf(song::EventKind kind, int number) {
  switch (kind) {
    case song::EventKind::kController: return SequenceMatters(number) ? -1 : number;
    case song::EventKind::kPitchBend: return 128;
    case song::EventKind::kChannelPressure: return 129;
    case song::EventKind::kProgram: return 130;
    default: return -1;
  }
}
constexpr int kSettings = 131;

}  // namespace

struct SongRenderer::Fluid {
  struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
  };
  struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
  };
  // The synthesiser goes before its settings.
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
};

std::string FindSoundfont(const std::string& named) {
  return FindSoundfont(named, kDefaultSoundfonts);
}

std::string FindSoundfont(const std::string& named, std::span<const char* const> candidates) {
  std::string why;
  if (!named.empty()) {
    if (!Readable(named, why)) throw SynthError(named + ": cannot open the soundfont: " + why);
    return named;
  }
  for (const char* candidate : candidates)
    if (Readable(candidate, why)) return candidate;
  throw SynthError(
      "no General MIDI soundfont found: install the Debian package fluid-soundfont-gm or "
      "timgm6mb-soundfont");
}

SongRenderer::SongRenderer(const song::Song& song, const Settings& settings)
    : sample_rate_(settings.sample_rate), tempo_(song.tempo_map()), fluid_(new Fluid) {
  if (sample_rate_ < 8000 || sample_rate_ > 96000)
    throw SynthError("a sample rate of " + std::to_string(sample_rate_) +
                     " Hz: the synthesiser takes 8000 to 96000");
  if (!(settings.release_seconds >= 0 && settings.release_seconds <= 3600))
    throw SynthError("a release of " + std::to_string(settings.release_seconds) +
                     " s: 0 to 3600 are possible");
  song_frames_ = FrameOf(song.length());
  total_frames_ = TotalFrames(song, settings);

  // The channel messages and system exclusive messages of every track, in
  // the order of their ticks; at one tick, track by track in file order.
  for (const song::Track& track : song.tracks()) {
    for (const song::Event& e : track.events) {
      Message m;
      m.frame = e.tick;  // for sorting; made a frame below
      m.kind = e.EndsNote() ? song::EventKind::kNoteOff : e.kind;
      m.channel = uint8_t(e.channel & 15);
      m.number = uint8_t(e.number & 127);
      m.value = int16_t(e.value);
      if (e.kind == song::EventKind::kSysEx) {
        if (e.status != song::kSysEx) continue;  // continuations and escapes
        size_t size = e.data.size();
        if (size > 0 && e.data[size - 1] == 0xF7) --size;
        if (size == 0 || sysex_.size() + size > UINT32_MAX) continue;
        m.sysex_begin = uint32_t(sysex_.size());
        m.sysex_size = uint32_t(size);
        sysex_.insert(sysex_.end(), e.data.begin(), e.data.begin() + std::ptrdiff_t(size));
      } else if (e.kind == song::EventKind::kMeta || e.kind == song::EventKind::kSystem) {
        continue;
      }
      messages_.push_back(m);
    }
  }
  std::stable_sort(messages_.begin(), messages_.end(),
                   [](const Message& a, const Message& b) { return a.frame < b.frame; });
  for (Message& m : messages_) m.frame = FrameOf(m.frame);

  std::vector<size_t> next_setting(16 * kSettings, messages_.size());
  for (size_t i = messages_.size(); i-- > 0;) {
    Message& m = messages_[i];
    m.superseded_by = messages_.size();
    const int setting = SettingOf(m.kind, m.number);
    if (setting < 0) continue;
    size_t& next = next_setting[size_t(m.channel) * kSettings + size_t(setting)];
    m.superseded_by = next;
    next = i;
  }

  QuietLibrary();
  fluid_->settings.reset(new_fluid_settings());
  if (!fluid_->settings) throw SynthError("the synthesiser cannot start: not enough memory");
  FixSettings(fluid_->settings.get(), sample_rate_);
  fluid_->synth.reset(new_fluid_synth(fluid_->settings.get()));
  if (!fluid_->synth) throw SynthError("the synthesiser cannot start");
  std::string why;
  if (!Readable(settings.soundfont, why))
    throw SynthError(settings.soundfont + ": cannot open the soundfont: " + why);
  QuietGlib quiet;
  if (fluid_synth_sfload(fluid_->synth.get(), settings.soundfont.c_str(), 1) == FLUID_FAILED)
    throw SynthError(settings.soundfont + ": not a soundfont");
}

SongRenderer::~SongRenderer() = default;

namespace {

// The frame at which `tick` sounds. The tempo map's seconds are exact but
// for one rounding, far below a frame; a song of more than a hundred
// thousand years stops there.
int64_t FrameAt(const song::TempoMap& tempo, int sample_rate, int64_t tick) {
  const double frame = tempo.Seconds(std::max<int64_t>(tick, 0)) * sample_rate;
  return frame < 4e18 ? std::llround(frame) : int64_t(4e18);
}

}  // namespace

int64_t SongRenderer::FrameOf(int64_t tick) const { return FrameAt(tempo_, sample_rate_, tick); }

int64_t SongRenderer::TotalFrames(const song::Song& song, const Settings& settings) {
  return FrameAt(song.tempo_map(), settings.sample_rate, song.length()) +
         std::llround(settings.release_seconds * settings.sample_rate);
}

void SongRenderer::Send(const Message& m) {
  fluid_synth_t* s = fluid_->synth.get();
  const int ch = m.channel;
  switch (m.kind) {
    case song::EventKind::kNoteOn: fluid_synth_noteon(s, ch, m.number, m.value); break;
    case song::EventKind::kNoteOff: fluid_synth_noteoff(s, ch, m.number); break;
    case song::EventKind::kKeyPressure: fluid_synth_key_pressure(s, ch, m.number, m.value); break;
    case song::EventKind::kController: fluid_synth_cc(s, ch, m.number, m.value); break;
    case song::EventKind::kProgram: fluid_synth_program_change(s, ch, m.number); break;
    case song::EventKind::kChannelPressure: fluid_synth_channel_pressure(s, ch, m.number); break;
    case song::EventKind::kPitchBend: fluid_synth_pitch_bend(s, ch, m.value + 8192); break;
    case song::EventKind::kSysEx:
      fluid_synth_sysex(s, reinterpret_cast<const char*>(sysex_.data() + m.sysex_begin),
                        int(m.sysex_size), nullptr, nullptr, nullptr, 0);
      break;
    default: break;
  }
}

void SongRenderer::RenderBlock() {
  // A message takes effect at the start of the block it is sent before:
  // each goes before the block whose start lies nearest its frame.
  const int64_t due = position_ + kBlockFrames / 2;
  while (next_ < messages_.size() && messages_[next_].frame < due) Send(messages_[next_++]);
  fluid_synth_write_float(fluid_->synth.get(), kBlockFrames, block_, 0, 2, block_, 1, 2);
  block_used_ = 0;
  block_filled_ = kBlockFrames;
}

size_t SongRenderer::Render(float* out, size_t frames) {
  size_t done = 0;
  while (done < frames && position_ < total_frames_) {
    if (block_used_ == block_filled_) RenderBlock();
    const size_t n = std::min({frames - done, size_t(block_filled_ - block_used_),
                               size_t(total_frames_ - position_)});
    std::memcpy(out + 2 * done, block_ + 2 * block_used_, 2 * n * sizeof(float));
    done += n;
    block_used_ += int(n);
    position_ += int64_t(n);
  }
  return done;
}

void SongRenderer::Seek(int64_t frame) {
  frame = std::clamp<int64_t>(frame, 0, total_frames_);
  fluid_synth_system_reset(fluid_->synth.get());
  const auto first = std::lower_bound(
      messages_.begin(), messages_.end(), frame,
      [](const Message& m, int64_t f) { return m.frame < f; });
  next_ = size_t(first - messages_.begin());
  for (size_t i = 0; i < next_; ++i) {
    const Message& m = messages_[i];
    if (m.kind == song::EventKind::kNoteOn || m.kind == song::EventKind::kNoteOff ||
        m.kind == song::EventKind::kKeyPressure || m.superseded_by < next_)
      continue;
    Send(m);
  }
  position_ = frame;
  block_used_ = block_filled_ = 0;
}

}  // namespace plm::synth
