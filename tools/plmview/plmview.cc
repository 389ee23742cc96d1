// plmview: plays a PLM file the way the player would and draws what the
// player shows: PNG frames, a contact sheet, an animated GIF, a video with
// the song's sound, and writes the song synthesised as a WAV file (usage in
// options.h). Bad input gives one line on stderr and exit status 1.
// --help, -h and --version are answered as in every program of the tool
// chain. With --watch it draws again each time one of the files it read
// changes, one status line each time, until Ctrl-C (exit status 0).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

#include "common/folder_watch.h"
#include "common/program_text.h"
#include "common/version.h"
#include "picture/png_picture.h"
#include "plm/format/reader.h"
#include "song/song.h"
#include "song/song_file.h"
#include "synth/synth.h"
#include "synth/wav_file.h"
#include "tools/plmview/options.h"
#include "tools/plmview/outputs.h"
#include "tools/plmview/song_audio.h"
#include "tools/plmview/video_encoder.h"
#include "tools/plmview/video_output.h"

namespace {

using namespace plm::view;
namespace fs = std::filesystem;

constexpr plm::ProgramText kText = {
    .banner = "plmview (PLM show tool chain) " PLM_VERSION "\n",
    .usage = kUsage,
};

// A bar on standard error for renders that take more than a moment; none
// when standard error is not a terminal. A video's bar also counts its
// frames and seconds of sound and says how long is left.
class ProgressBar : public ProgressSink, public VideoProgress {
 public:
  explicit ProgressBar(int64_t last) : last_(last), on_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() override { Clear(); }
  void Update(int64_t tick) override {
    if (!Due()) return;
    Draw(last_ > 0 ? int(std::clamp<int64_t>(tick * 100 / last_, 0, 100)) : 100, "");
  }
  void Video(int64_t frames, int64_t total, double sound, double sound_total) override {
    if (!Due()) return;
    const double done = total > 0 ? double(frames) / double(total) : 1;
    char detail[128];
    int length = std::snprintf(detail, sizeof detail, "frame %lld/%lld",
                               static_cast<long long>(frames), static_cast<long long>(total));
    if (sound_total > 0)
      length += std::snprintf(detail + length, sizeof detail - size_t(length),
                              ", sound %.0f/%.0f s", sound, sound_total);
    if (done > 0.01) {
      const auto left = static_cast<long long>(Elapsed() * (1 - done) / done + 0.5);
      std::snprintf(detail + length, sizeof detail - size_t(length), ", %lld:%02lld left",
                    left / 60, left % 60);
    }
    Draw(int(std::clamp(done * 100, 0.0, 100.0)), detail);
  }
  void Clear() {
    if (drawn_width_ > 0)
      std::cerr << "\r" << std::string(drawn_width_, ' ') << "\r" << std::flush;
    drawn_width_ = 0;
  }

 private:
  // On a terminal, after the first moment, at most ten times a second.
  bool Due() {
    if (!on_) return false;
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < milliseconds(300) || now - drawn_ < milliseconds(100)) return false;
    drawn_ = now;
    return true;
  }
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void Draw(int percent, const std::string& detail) {
    std::string line = "[" + std::string(size_t(percent / 5), '#') +
                       std::string(size_t(20 - percent / 5), '.') + "] " +
                       std::to_string(percent) + "% " + detail;
    const size_t width = line.size();
    if (width < drawn_width_) line += std::string(drawn_width_ - width, ' ');
    std::cerr << "\r" << line << std::flush;
    drawn_width_ = std::max(drawn_width_, width);
  }

  int64_t last_;
  bool on_;
  size_t drawn_width_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_{};
};

class StderrLog : public Log {
 public:
  void Warn(const std::string& message) override {
    if (bar) bar->Clear();
    std::cerr << "plmview: warning: " << message << '\n';
  }
  ProgressBar* bar = nullptr;
};

bool HasText(const Show& show) {
  for (const plm::file::Record& r : show.records)
    if (std::holds_alternative<plm::file::DrawString>(r.fields)) return true;
  return false;
}

// The font named, or the first of Debian's that loads; null with a
// warning from the player when there is none.
std::unique_ptr<Font> LoadFont(const Options& o, Log& log) {
  auto font = std::make_unique<Font>();
  if (o.font) {
    if (font->Load(*o.font)) return font;
    log.Warn("cannot read the font '" + *o.font + "'");
    return nullptr;
  }
  for (const char* name : kUnifontFiles)
    if (font->Load(name)) return font;
  return nullptr;
}

std::string FramePrefix(const Options& o) {
  const fs::path file(o.file);
  const std::string stem = file.stem().string() + "-";
  if (!o.output) return (file.parent_path() / stem).string();
  std::error_code ec;
  if (o.output->back() == '/' || fs::is_directory(*o.output, ec)) {
    fs::create_directories(*o.output, ec);
    return (fs::path(*o.output) / stem).string();
  }
  return *o.output;
}

int Fail(const std::string& what, const std::string& message) {
  std::cerr << "plmview: " << what << (what.empty() ? "" : ": ") << message << '\n';
  return 1;
}

bool Refuse(const std::string& what, const std::string& message) {
  Fail(what, message);
  return false;
}

// Reads the PLM file and the song, whose bytes go to `midi`; false with the
// message printed.
bool ReadInput(const Options& o, Show& show, SongClock& clock, std::vector<uint8_t>& midi) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!plm::file::ReadFileBytes(o.file.c_str(), bytes, error) ||
      !LoadShow(std::move(bytes), o.midi.has_value(), show, error))
    return Refuse(o.file, error);
  clock = SongClock(show.timebase);
  if (!o.midi) return true;
  // Read so that a device that never ends is refused at once.
  if (!plm::song::ReadSongFile(*o.midi, midi, error))
    return Refuse(*o.midi, error.starts_with("cannot open") ? "cannot open the song" : error);
  if (!clock.ReadSong(midi)) return Refuse(*o.midi, "not a MIDI file");
  return true;
}

// The places of --at as song ticks, added to the ticks given; false with
// the message printed when one lies outside the song.
bool ResolvePlaces(Options& o, const SongClock& clock) {
  for (const AtPlace& place : o.places) {
    std::string error;
    const std::optional<int64_t> tick = clock.TickOfPlace(place.position, error);
    if (!tick) return Refuse("--at " + place.text, error);
    o.at.push_back(*tick);
  }
  return true;
}

// How the song is synthesised, for its WAV file and a video's sound.
plm::synth::Settings SynthSettings(const Options& o) {
  return {plm::synth::FindSoundfont(o.soundfont), o.sample_rate, o.release};
}

// The song synthesised into the WAV file of --wav, with a progress bar.
// Throws SynthError.
void WriteSongWav(const Options& o, const plm::song::Song& song) {
  plm::synth::SongRenderer renderer(song, SynthSettings(o));
  ProgressBar bar(renderer.total_frames());
  plm::synth::WriteWav(renderer, *o.wav, [&bar](int64_t frames) { bar.Update(frames); });
  bar.Clear();
  char length[64];
  std::snprintf(length, sizeof length, "%.1f s, %d Hz",
                double(renderer.total_frames()) / o.sample_rate, o.sample_rate);
  std::cout << "wrote " << *o.wav << " (" << length << ")\n";
}

// The outputs the options ask for.
struct Outputs {
  std::unique_ptr<FramesOutput> frames;
  std::unique_ptr<SheetOutput> sheet;
  std::string sheet_name;
  std::unique_ptr<GifOutput> gif;
  std::unique_ptr<VideoOutput> video;

  // Throws VideoError, before anything is written, for a video that
  // cannot be made.
  Outputs(const Options& o, const Show& show, const SongClock& clock,
          std::span<const uint8_t> midi, VideoProgress* progress) {
    const std::vector<int64_t> moments = Moments(o.at, o.every, show.last);
    if (!moments.empty() && !o.sheet)
      frames = std::make_unique<FramesOutput>(moments, FramePrefix(o), o.scale);
    if (o.sheet || (moments.empty() && !o.gif && !o.video && !o.wav)) {
      const fs::path file(o.file);
      sheet_name = o.sheet ? *o.sheet
                           : (file.parent_path() / (file.stem().string() + "-sheet.png")).string();
      sheet = std::make_unique<SheetOutput>(clock, SheetStyle{o.columns, o.thumb_scale},
                                            o.sheet ? moments : std::vector<int64_t>{});
    }
    if (o.gif)
      gif = std::make_unique<GifOutput>(*o.gif, clock, -show.origin, o.fps.value_or(10), o.scale);
    if (o.video)
      video = std::make_unique<VideoOutput>(*o.video, clock, show.last, o.fps.value_or(30),
                                            o.scale, o.midi ? SongAudio(midi, SynthSettings(o)) : nullptr,
                                            progress);
  }
  std::vector<Observer*> observers() const {
    std::vector<Observer*> list;
    for (Observer* o : {static_cast<Observer*>(frames.get()), static_cast<Observer*>(sheet.get()),
                        static_cast<Observer*>(gif.get()), static_cast<Observer*>(video.get())})
      if (o) list.push_back(o);
    return list;
  }
  // Returns the number of files written.
  int Finish() const {
    int written = 0;
    if (sheet) sheet->Write(sheet_name);
    if (frames)
      for (const std::string& name : frames->written()) {
        std::cout << "wrote " << name << '\n';
        ++written;
      }
    if (sheet) std::cout << "wrote " << sheet_name << " (" << sheet->count() << " pictures)\n";
    if (gif) std::cout << "wrote " << *gif->name() << " (" << gif->frames() << " frames)\n";
    if (video)
      std::cout << "wrote " << video->name() << " (" << video->frames() << " frames, "
                << video->pictures() << " pictures)\n";
    return written + (sheet ? 1 : 0) + (gif ? 1 : 0) + (video ? 1 : 0);
  }
};

// What one run read and wrote, for a watch.
struct Cycle {
  std::vector<std::string> inputs;  // the files it read or looked for
  int written = 0;                  // files written
};

// The files every run reads, whatever becomes of it.
std::vector<std::string> NamedInputs(const Options& o) {
  std::vector<std::string> names = {o.file};
  if (o.midi) names.push_back(*o.midi);
  if (o.font) names.push_back(*o.font);
  return names;
}

int Run(Options o, Cycle& cycle) {
  cycle.inputs = NamedInputs(o);
  Show show;
  SongClock clock(48);
  std::vector<uint8_t> midi;
  if (!ReadInput(o, show, clock, midi) || !ResolvePlaces(o, clock)) return 1;
  if (o.wav) {
    std::optional<plm::song::Song> song = plm::song::Song::Read(midi);
    if (!song) return Refuse(*o.midi, "not a MIDI file");
    WriteSongWav(o, *song);
    ++cycle.written;
    if (!o.sheet && !o.gif && !o.video && o.at.empty() && o.every == 0) return 0;
  }
  ProgressBar bar(show.last);
  Outputs outputs(o, show, clock, midi, &bar);
  StderrLog log;
  log.bar = &bar;
  std::unique_ptr<Font> font = HasText(show) ? LoadFont(o, log) : nullptr;
  Pictures pictures({fs::path(o.file).parent_path(), fs::path()}, log);
  Player player(pictures, font.get(), log);
  // A video's bar counts its frames instead of ticks.
  Play(show, player, outputs.observers(), outputs.video ? nullptr : &bar);
  bar.Clear();
  cycle.written += outputs.Finish();
  for (const std::string& file : pictures.files()) cycle.inputs.push_back(file);
  for (const std::string& note : PastTheEnd(Moments(o.at, o.every, show.last), show.last))
    std::cerr << "plmview: " << note << '\n';
  if (player.skipped() > 0)
    std::cerr << "plmview: " << player.skipped()
              << " records skipped: they name a screen or palette not allocated\n";
  return 0;
}

// One run, its failures said as one line each.
int RunCaught(const Options& o, Cycle& cycle) {
  try {
    return Run(o, cycle);
  } catch (const picture::PictureError& e) {
    return Fail("", e.what());
  } catch (const plm::synth::SynthError& e) {
    return Fail("", e.what());
  } catch (const VideoError& e) {
    return Fail("", e.what());
  } catch (const std::runtime_error& e) {
    // What the song's sound fails with, one line, from its own thread.
    return Fail("", e.what());
  } catch (const std::bad_alloc&) {
    return Fail(o.file, "not enough memory");
  }
}

// "12:04:31 show.plm: 0 errors, 2 files written (35 ms)"
std::string StatusLine(const Options& o, int status, const Cycle& cycle,
                       std::chrono::steady_clock::duration took) {
  char clock[16] = "";
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) != nullptr) strftime(clock, sizeof clock, "%H:%M:%S", &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::string line = std::string(clock) + " " + o.file + ": " +
                     (status == 0 ? "0 errors, " : "1 error, ");
  if (cycle.written == 0) return line + "nothing written (" + std::to_string(ms) + " ms)";
  return line + std::to_string(cycle.written) + (cycle.written == 1 ? " file" : " files") +
         " written (" + std::to_string(ms) + " ms)";
}

// Runs, then again each time a file the last run read changes, until a
// stop signal. The files are watched from before each run on, so that one
// changed while it runs starts the next.
int Watch(const Options& o) {
  try {
    files::StopSignals stop;
    files::FolderWatch watch(&stop);
    watch.SetFiles(NamedInputs(o));
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      Cycle cycle;
      const int status = RunCaught(o, cycle);
      std::cout << StatusLine(o, status, cycle, std::chrono::steady_clock::now() - start)
                << std::endl;
      watch.SetFiles(cycle.inputs);
      if (watch.Wait() == files::FolderWatch::Wake::Stopped) return 0;
    }
  } catch (const files::WatchError& e) {
    return Fail("", e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  if (argc < 2) {
    std::cerr << kText.usage;
    return 1;
  }
  Options o;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
    std::cerr << "plmview: " << error << "\n" << "Try 'plmview --help'.\n";
    return 1;
  }
  if (o.watch) return Watch(o);
  Cycle cycle;
  return RunCaught(o, cycle);
}
