// Encoding a video file with FFmpeg's libraries (libavcodec, libavformat,
// libswresample): pictures of indices and colours at a steady frame rate,
// and stereo float sound. The container comes from the file name's
// extension: H.264 and AAC in MP4 and Matroska, VP9 and Opus in WebM. The
// file is written beside its name and put in place whole by Finish, so a
// failed or killed run leaves nothing under the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/plmview/frame.h"

namespace plm::view {

// Every failure a user must see, in one line that names the file.
class VideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Encoder {
  std::string_view name;  // FFmpeg's name of the encoder: "libx264"
  std::string_view what;  // the format it writes: "H.264"
};

struct VideoFormat {
  std::string_view extension;  // ".mp4", lower case
  std::string_view muxer;      // FFmpeg's name of the container
  Encoder video;
  Encoder audio;
};

// The formats, one for each extension.
std::span<const VideoFormat> VideoFormats();

// The format `name`'s extension (in any case) asks for. Throws VideoError,
// "NAME: unknown video type (.mp4, .mkv or .webm)", for any other.
const VideoFormat& FormatOf(const std::string& name);

// Throws VideoError, "NAME: this FFmpeg library has no H.264 encoder
// (libx264)", when an encoder the format needs is missing (the sound's only
// `with_sound`).
void RequireEncoders(const VideoFormat& format, bool with_sound, const std::string& name);

struct VideoShape {
  int width = 0;  // of the pictures given; the video's sides are rounded up to even
  int height = 0;
  double fps = 30;
  int sample_rate = 0;  // of the sound given; 0: a video without sound
};

// The H.264 encoder's speed. A 5-minute show at 640 x 480 and 30 frames a
// second takes about 14 s of processor time at "veryfast", 26 to 28 s at
// "faster", "fast" or "medium", for files of the same size within 10 % at
// the same quality (slides change little): veryfast leaves the most of
// the two cores to the song's synthesis beside it.
inline constexpr const char kH264Preset[] = "veryfast";

class VideoEncoder {
 public:
  // Creates the file (its temporary beside `name`) and opens the encoders.
  // Throws VideoError.
  VideoEncoder(const std::string& name, const VideoFormat& format, const VideoShape& shape);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The next frame shows `frame`: drawn at the top left, cut to the
  // video's size, black where it is smaller.
  void AddPicture(const Frame& frame);
  // The next frame shows the picture of the last again.
  void RepeatPicture();
  // Appends `frames` stereo frames of interleaved float samples at the
  // shape's sample rate.
  void AddSound(const float* samples, size_t frames);
  // Completes the sound to the length of the frames given (silence, or cut
  // to it), flushes the encoders and puts the file in place.
  void Finish();

  int64_t frames() const;

 private:
  struct Av;
  std::unique_ptr<Av> av_;
};

}  // namespace plm::view
