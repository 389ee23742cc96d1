// plmplay: plays a PLM show in a window in step with its song synthesised
// live (usage in options.h). The sound is the master: the tick drawn is the
// song tick of the sample heard now. Bad input gives one line on stderr and
// exit status 1. --help, -h and --version are answered as in every program
// of the tool chain.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <variant>

#include "common/program_text.h"
#include "common/version.h"
#include "picture/png_picture.h"
#include "plm/format/reader.h"
#include "song/song.h"
#include "song/song_file.h"
#include "synth/synth.h"
#include "tools/plmplay/options.h"
#include "tools/plmplay/scene.h"
#include "tools/plmplay/sound.h"
#include "tools/plmplay/transport.h"
#include "tools/plmplay/window.h"
#include "tools/plmview/frame.h"
#include "tools/plmview/playback.h"

namespace {

using namespace plm::play;
namespace view = plm::view;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace synth = plm::synth;

constexpr plm::ProgramText kText = {
    .banner = "plmplay (PLM show tool chain) " PLM_VERSION "\n",
    .usage = kUsage,
};

// The title and the clock are brought up to date at least this often.
constexpr int kTitleMs = 100;

// Each warning once: seeking back carries out records again.
class OnceLog : public view::Log {
 public:
  void Warn(const std::string& message) override {
    if (said_.insert(message).second) std::cerr << "plmplay: warning: " << message << '\n';
  }

 private:
  std::set<std::string> said_;
};

int Fail(const std::string& what, const std::string& message) {
  std::cerr << "plmplay: " << what << (what.empty() ? "" : ": ") << message << '\n';
  return 1;
}

bool HasText(const view::Show& show) {
  for (const plm::file::Record& r : show.records)
    if (std::holds_alternative<plm::file::DrawString>(r.fields)) return true;
  return false;
}

std::unique_ptr<view::Font> LoadFont(const Options& o, view::Log& log) {
  auto font = std::make_unique<view::Font>();
  if (o.font) {
    if (font->Load(*o.font)) return font;
    log.Warn("cannot read the font '" + *o.font + "'");
    return nullptr;
  }
  for (const char* name : view::kUnifontFiles)
    if (font->Load(name)) return font;
  return nullptr;
}

// Reads the PLM file and the song; false with the message printed.
bool ReadInput(const Options& o, view::Show& show, std::optional<plm::song::Song>& song) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!plm::file::ReadFileBytes(o.file.c_str(), bytes, error) ||
      !view::LoadShow(std::move(bytes), o.midi.has_value(), show, error))
    return Fail(o.file, error) == 0;
  if (!o.midi) return true;
  // Read so that a device that never ends is refused at once.
  std::vector<uint8_t> midi;
  if (!plm::song::ReadSongFile(*o.midi, midi, error))
    return Fail(*o.midi, error.starts_with("cannot open") ? "cannot open the song" : error) == 0;
  song = plm::song::Song::Read(midi);
  if (!song) return Fail(*o.midi, "not a MIDI file") == 0;
  return true;
}

// No sound device, with --require-audio.
class NoSound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int64_t Micros(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The song, read into the synthesiser on another thread while the window
// opens and the show's font is read: reading a soundfont takes the longest
// of them all.
using SongLoad = std::future<std::unique_ptr<synth::SongRenderer>>;

SongLoad LoadSong(const plm::song::Song& song, const synth::Settings& settings) {
  return std::async(std::launch::async, [&song, settings] {
    return std::make_unique<synth::SongRenderer>(song, settings);
  });
}

// The sound system, started at once (the driver loaded, a sound server
// reached) so that opening the device later takes little time. False when
// there is none (said on standard error); throws NoSound then with
// --require-audio, after a fault of the song's own (synth::SynthError).
bool StartAudio(const Options& o, SongLoad& song) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  const std::string error = SDL_GetError();
  song.get();
  if (o.require_audio) throw NoSound("no sound device: " + error);
  std::cerr << "plmplay: no sound device (" << error << "): playing silent\n";
  return false;
}

// The show playing: the sound (or the wall clock when silent), the
// position, the display and the window, and the test hooks.
class Playback {
 public:
  // `song` is played on a sound device once the first picture is up, or
  // if there is none (or no `song`) the wall clock runs from then.
  Playback(const Options& o, const SongTime& time, SongLoad song, int64_t end_sample,
           int64_t first, Scene& scene, Window& window, Clock::time_point start)
      : o_(o),
        time_(time),
        song_(std::move(song)),
        scene_(scene),
        window_(window),
        start_(start),
        wall_(time.sample_rate()),
        end_sample_(end_sample),
        transport_(time, first, time.TickAt(end_sample_)),
        screenshots_(o.screenshots),
        keys_(o.keys) {
    std::stable_sort(screenshots_.begin(), screenshots_.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.tick < b.tick; });
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const KeyPress& a, const KeyPress& b) { return a.ms < b.ms; });
  }

  // Plays until the end, --until or a key that quits. Throws
  // picture::PictureError when a screenshot cannot be written, NoSound
  // when there is no sound device and one is required.
  void Run();
  void PrintStats();

 private:
  int64_t Heard(Clock::time_point now) {
    return sound_ ? sound_->Heard(now) : wall_.At(now);
  }
  void SeekTo(int64_t sample);
  void TogglePause(Clock::time_point now);
  // False when the key quits.
  bool Press(SDL_Keycode key, Clock::time_point now);
  void Shoot(int64_t from, int64_t to);
  void Present();
  // Brings the display up to the sound at `now` and shows it when it
  // changed or `present`; false when the show is over.
  bool Update(Clock::time_point now, bool present);
  // Milliseconds to wait for the next record, title change, key or end.
  int Wait(Clock::time_point now);

  const Options& o_;
  const SongTime& time_;
  SongLoad song_;  // until the sound device takes it
  std::unique_ptr<Sound> sound_;
  Scene& scene_;
  Window& window_;
  Clock::time_point start_;
  WallSamples wall_;
  int64_t end_sample_;
  Transport transport_;
  std::vector<Screenshot> screenshots_;  // by tick, those not taken yet
  std::vector<KeyPress> keys_;           // by time from the start of playing, those not pressed yet
  std::string title_;
  std::unique_ptr<std::ofstream> log_;
  std::vector<double> draw_ms_;
  std::vector<double> error_ms_;
  Clock::time_point started_{};  // when the sound was started
};

void Playback::Shoot(int64_t from, int64_t to) {
  auto s = screenshots_.begin();
  while (s != screenshots_.end() && s->tick <= to) {
    if (s->tick < from) {
      ++s;
      continue;
    }
    scene_.SeekTo(s->tick);
    view::WriteFramePng(s->file, view::TakeFrame(scene_.player(), 1.0));
    s = screenshots_.erase(s);
  }
}

void Playback::Present() {
  const auto before = Clock::now();
  window_.Draw(scene_.player());
  const auto after = Clock::now();
  draw_ms_.push_back(double(Micros(after - before)) / 1000.0);
  const int64_t heard = Heard(after);
  const int64_t drawn = transport_.tick();
  if (!transport_.paused())
    error_ms_.push_back(
        std::fabs(time_.Seconds(time_.TickAt(heard)) - time_.Seconds(drawn)) * 1000.0);
  if (log_) *log_ << heard << ' ' << drawn << ' ' << Micros(after - start_) << '\n';
}

void Playback::SeekTo(int64_t sample) {
  if (sound_) sound_->Seek(sample);
  scene_.SeekTo(transport_.tick());
  Shoot(transport_.tick(), transport_.tick());
  scene_.SeekTo(transport_.tick());
  // Without sound the song goes on from the landing once it is drawn.
  if (!sound_) {
    const auto now = Clock::now();
    wall_.Start(sample, now);
    if (transport_.paused()) wall_.Hold(now);
  }
}

void Playback::TogglePause(Clock::time_point now) {
  if (transport_.paused()) {
    transport_.Resume();
    if (sound_) sound_->Resume(now); else wall_.Resume(now);
  } else {
    transport_.Pause(Heard(now));
    if (sound_) sound_->Pause(now); else wall_.Hold(now);
  }
}

bool Playback::Press(SDL_Keycode key, Clock::time_point now) {
  switch (key) {
    case SDLK_SPACE: TogglePause(now); break;
    case SDLK_LEFT: SeekTo(transport_.SeekMeasures(-1)); break;
    case SDLK_RIGHT: SeekTo(transport_.SeekMeasures(1)); break;
    case SDLK_HOME: SeekTo(transport_.SeekTo(0)); break;
    case SDLK_f: window_.ToggleFullScreen(); break;
    case SDLK_q:
    case SDLK_ESCAPE: return false;
    default: break;
  }
  return true;
}

int Playback::Wait(Clock::time_point now) {
  int64_t ms = kTitleMs;
  if (!keys_.empty())
    ms = std::min(ms, keys_.front().ms - Micros(now - started_) / 1000);
  if (!transport_.paused()) {
    int64_t next = end_sample_;
    if (std::optional<int64_t> t = scene_.NextTick()) next = std::min(next, time_.SampleOf(*t));
    if (!screenshots_.empty())
      next = std::min(next, time_.SampleOf(std::max(screenshots_.front().tick, transport_.tick())));
    if (o_.until) next = std::min(next, time_.SampleOf(*o_.until));
    const int64_t samples = next - Heard(now);
    // Rounded up: waking early would only wait again.
    ms = std::min(ms, (samples * 1000 + time_.sample_rate() - 1) / time_.sample_rate());
  }
  return int(std::clamp<int64_t>(ms, 0, kTitleMs));
}

bool Playback::Update(Clock::time_point now, bool present) {
  const int64_t heard = Heard(now);
  const int64_t from = scene_.tick();
  const int64_t tick = transport_.Now(heard);
  if (tick > from) {
    Shoot(from + 1, tick);
    const std::optional<int64_t> next = scene_.NextTick();
    scene_.AdvanceTo(tick);
    present = present || (next && *next <= tick);
  }
  const std::string title = fs::path(o_.file).filename().string() + "  " + time_.Label(tick) +
                            (transport_.paused() ? "  (paused)" : "");
  if (title != title_) window_.SetTitle(title_ = title);
  if (present) Present();
  return !(o_.until && tick >= *o_.until) && (transport_.paused() || heard < end_sample_);
}

void Playback::Run() {
  if (o_.frames_log) log_ = std::make_unique<std::ofstream>(*o_.frames_log);
  const int64_t first = transport_.tick();
  scene_.SeekTo(first);
  Shoot(first, first);
  scene_.SeekTo(first);
  wall_.Start(time_.SampleOf(first), Clock::now());
  wall_.Hold(Clock::now());
  // The first picture is up before the sound starts, which waits for the
  // song to be read into the synthesiser if it is not yet. The device is
  // opened last and started at once: a device open and paused would play
  // silence before the song.
  bool running = Update(Clock::now(), true);
  if (song_.valid()) {
    std::unique_ptr<synth::SongRenderer> song = song_.get();
    song->Seek(time_.SampleOf(first));
    std::string error;
    sound_ = Sound::Open(std::move(song), o_.buffer, error);
    if (!sound_ && o_.require_audio) throw NoSound("no sound device: " + error);
    if (!sound_) std::cerr << "plmplay: no sound device (" << error << "): playing silent\n";
  }
  started_ = Clock::now();
  if (sound_) {
    sound_->Seek(time_.SampleOf(first));
    sound_->Resume(started_);
  } else {
    wall_.Start(time_.SampleOf(first), started_);
  }
  while (running) {
    auto now = Clock::now();
    bool present = false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, Wait(now))) {
      do {
        now = Clock::now();
        if (event.type == SDL_QUIT) running = false;
        if (event.type == SDL_KEYDOWN) {
          running = running && Press(event.key.keysym.sym, now);
          present = true;
        }
        if (event.type == SDL_WINDOWEVENT) {
          window_.Refresh();
          present = true;
        }
      } while (SDL_PollEvent(&event));
    }
    now = Clock::now();
    while (!keys_.empty() && keys_.front().ms <= Micros(now - started_) / 1000) {
      static constexpr std::pair<const char*, SDL_Keycode> kNames[] = {
          {"space", SDLK_SPACE}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT}, {"home", SDLK_HOME},
          {"f", SDLK_f},         {"q", SDLK_q},       {"escape", SDLK_ESCAPE}};
      for (const auto& [name, code] : kNames)
        if (keys_.front().key == name) running = running && Press(code, now);
      keys_.erase(keys_.begin());
      present = true;
    }
    running = Update(Clock::now(), present) && running;
  }
  if (log_) log_->flush();
}

void Playback::PrintStats() {
  std::fprintf(stderr, "plmplay: %zu frames; drawing a frame %.2f ms at the median, %.2f ms at "
               "the 99th percentile\n", draw_ms_.size(), Percentile(draw_ms_, 0.5),
               Percentile(draw_ms_, 0.99));
  std::fprintf(stderr, "plmplay: frame against sound %.2f ms at the median, %.2f ms at the 99th "
               "percentile\n", Percentile(error_ms_, 0.5), Percentile(error_ms_, 0.99));
  if (sound_) {
    if (const auto first = sound_->first_callback())
      std::fprintf(stderr, "plmplay: first sound %.1f ms after the start of the program, %.1f ms "
                   "after the sound was started\n", double(Micros(*first - start_)) / 1000.0,
                   double(Micros(*first - started_)) / 1000.0);
  }
}

int Run(const Options& o, Clock::time_point start) {
  view::Show show;
  std::optional<plm::song::Song> song;
  if (!ReadInput(o, show, song)) return 1;
  if (o.frames_log) {
    std::ofstream probe(*o.frames_log);
    if (!probe) return Fail(*o.frames_log, "cannot write the frames log");
  }
  // The song, the font and the window are made ready side by side; the
  // font's warnings go to `log`, which nothing else uses until it is read.
  // A missing soundfont is said at once.
  const synth::Settings settings{song ? synth::FindSoundfont(o.soundfont) : "", o.sample_rate,
                                 2.0};
  SongLoad renderer = song ? LoadSong(*song, settings) : SongLoad();
  OnceLog log;
  std::future<std::unique_ptr<view::Font>> font;
  if (HasText(show)) font = std::async(std::launch::async, [&o, &log] { return LoadFont(o, log); });
  if (song && !StartAudio(o, renderer)) renderer = SongLoad();
  Window window("plmplay", o.scale);
  const std::unique_ptr<view::Font> glyphs = font.valid() ? font.get() : nullptr;
  view::Pictures pictures({fs::path(o.file).parent_path(), fs::path()}, log);
  Scene scene(show, pictures, glyphs.get(), log);
  const SongTime time(show.timebase, o.sample_rate, song ? &*song : nullptr);
  // The show ends with its last record or the song's (its last notes'
  // release included), which is known before the synthesiser has read it.
  const int64_t end_sample =
      std::max(time.SampleOf(show.last),
               song ? synth::SongRenderer::TotalFrames(*song, settings) : 0);
  const int64_t first = std::clamp<int64_t>(time.MeasureStart(o.start - 1), 0,
                                            std::max<int64_t>(time.TickAt(end_sample), 0));
  Playback playback(o, time, std::move(renderer), end_sample, first, scene, window, start);
  playback.Run();
  if (o.stats) playback.PrintStats();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = Clock::now();
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  if (argc < 2) {
    std::cerr << kText.usage;
    return 1;
  }
  Options o;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
    std::cerr << "plmplay: " << error << "\n" << "Try 'plmplay --help'.\n";
    return 1;
  }
  int status = 1;
  try {
    status = Run(o, start);
  } catch (const picture::PictureError& e) {
    status = Fail("", e.what());
  } catch (const plm::synth::SynthError& e) {
    status = Fail("", e.what());
  } catch (const std::runtime_error& e) {
    status = Fail("", e.what());
  } catch (const std::bad_alloc&) {
    status = Fail(o.file, "not enough memory");
  }
  SDL_Quit();
  return status;
}
