/*
 * Writes pictures and stereo sound into an MP4, Matroska or WebM file through FFmpeg. The
 * constructor checks the encoders, opens a ReplacingFile, sets up the muxer, the video stream and,
 * when the shape has a sample rate, the audio stream, then writes the header. AddPicture converts
 * each Frame to 4:2:0 Y'CbCr and sends it. RepeatPicture sends the picture buffer again as the
 * next frame. AddSound resamples into a FIFO that is drained one encoder frame at a time. Finish
 * must come last: it cuts or pads the sound to the video's length, drains both encoders, writes
 * the trailer and commits the file; all state lives in the Av behind av_.
 */
#include "tools/plmview/video_encoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "common/replacing_file.h"
#include "tools/plmview/yuv.h"

namespace plm::view {
namespace {

// Maps a lower-case extension to the muxer's name and the video and audio encoders (library name,
// name for messages); FormatOf searches it in this order.
constexpr VideoFormat kFormats[] = {
    {".mp4", "mp4", {"libx264", "H.264"}, {"aac", "AAC"}},
    {".mkv", "matroska", {"libx264", "H.264"}, {"aac", "AAC"}},
    {".webm", "webm", {"libvpx-vp9", "VP9"}, {"libopus", "Opus"}},
};

// The buffer starts zeroed, so the string is terminated even if av_strerror writes nothing.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Each deleter hands the pointer to FFmpeg's own free function, so every object is released on any
// path out, including the VideoErrors that Check throws halfway through the constructor.
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ResamplerFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct DictionaryFree {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
// The muxer's context, with the file it writes closed first.
struct MuxerFree {
  void operator()(AVFormatContext* m) const {
    // pb is null if avio_open never ran, or after Finish's avio_closep, which nulls it, so the
    // output is never closed twice.
    if (m->pb != nullptr) avio_closep(&m->pb);
    avformat_free_context(m);
  }
};

}  // namespace

std::span<const VideoFormat> VideoFormats() { return kFormats; }

// The extension counts only when no '/' follows the last dot. "Show.MP4" gives ".mp4", while "mp4"
// (no dot) and "dir.mp4/show" throw.
const VideoFormat& FormatOf(const std::string& name) {
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
    std::string extension = name.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const VideoFormat& f : kFormats)
      if (f.extension == extension) return f;
  }
  throw VideoError(name + ": unknown video type (.mp4, .mkv or .webm)");
}

// The null entry skips the audio encoder for a silent video; the first encoder missing from the
// linked library is named in the error.
void RequireEncoders(const VideoFormat& format, bool with_sound, const std::string& name) {
  for (const Encoder* e : {&format.video, with_sound ? &format.audio : nullptr}) {
    if (e == nullptr || avcodec_find_encoder_by_name(std::string(e->name).c_str()) != nullptr)
      continue;
    throw VideoError(name + ": this FFmpeg library has no " + std::string(e->what) +
                     " encoder (" + std::string(e->name) + ")");
  }
}

struct VideoEncoder::Av {
  std::string name;
  double fps = 30;
  int width = 0, height = 0;  // of the pictures given
  // Declared before muxer, so it is destroyed after it: MuxerFree has already closed the output by
  // the time the ReplacingFile goes away.
  std::unique_ptr<files::ReplacingFile> file;
  std::unique_ptr<AVFormatContext, MuxerFree> muxer;
  std::unique_ptr<AVCodecContext, CodecFree> video;
  std::unique_ptr<AVCodecContext, CodecFree> audio;
  // Owned by the muxer and freed with it.
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  std::unique_ptr<AVFrame, FrameFree> picture;
  std::unique_ptr<AVFrame, FrameFree> sound;
  std::unique_ptr<AVPacket, PacketFree> packet;
  std::unique_ptr<SwrContext, ResamplerFree> resampler;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo;
  // Point into converted_bytes; for a packed sample format only the first is used.
  std::vector<uint8_t*> converted;  // the resampler's output planes
  std::vector<uint8_t> converted_bytes;
  // Grows only, when swr_get_out_samples asks for more.
  int converted_capacity = 0;  // samples
  int audio_frame_size = 0;
  // Whether the encoder takes a last frame shorter than audio_frame_size; if not, Finish pads the
  // last frame with silence.
  bool small_last_frame = false;
  // Frames sent so far, in units of video->time_base (1/fps); frames() returns it.
  int64_t video_pts = 0;
  int64_t audio_pts = 0;  // samples sent to the audio encoder
  YuvConverter converter;

  // Negative FFmpeg status codes become "name: what: text".
  void Check(int code, const char* what) const {
    if (code < 0) throw VideoError(name + ": " + what + ": " + AvError(code));
  }
  void OpenVideo(const VideoFormat& format);
  void OpenAudio(const VideoFormat& format, int sample_rate);
  // Sends `frame` (null: the end) to `codec` and writes the packets it gives.
  void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, const char* what);
  void EncodeSound(int samples);
  void PadSound(int samples);
};

VideoEncoder::VideoEncoder(const std::string& name, const VideoFormat& format,
                           const VideoShape& shape)
    : av_(std::make_unique<Av>()) {
  Av& a = *av_;
  a.name = name;
  a.fps = shape.fps;
  // Clamped to at least 1, so the even-size rounding in OpenVideo never gives zero.
  a.width = std::max(1, shape.width);
  a.height = std::max(1, shape.height);
  // Checked before the ReplacingFile is made, so a missing encoder leaves no file behind.
  RequireEncoders(format, shape.sample_rate > 0, name);
  // The libraries' own remarks would go to standard error between our
  // lines; every failure comes back as a status and is reported once.
  av_log_set_level(AV_LOG_QUIET);
  try {
    a.file = std::make_unique<files::ReplacingFile>(name);
  } catch (const files::ReplaceError& e) {
    throw VideoError(e.what());
  }
  const AVOutputFormat* container =
      av_guess_format(std::string(format.muxer).c_str(), nullptr, nullptr);
  if (container == nullptr)
    throw VideoError(name + ": this FFmpeg library cannot write " + std::string(format.muxer));
  AVFormatContext* muxer = nullptr;
  a.Check(avformat_alloc_output_context2(&muxer, container, nullptr, a.file->path().c_str()),
          "cannot write the video");
  a.muxer.reset(muxer);
  a.packet.reset(av_packet_alloc());
  if (!a.packet) throw std::bad_alloc();
  // Streams must exist before avio_open and the header; video is opened first, so it is stream 0
  // and sound is stream 1.
  a.OpenVideo(format);
  if (shape.sample_rate > 0) a.OpenAudio(format, shape.sample_rate);
  a.Check(avio_open(&a.muxer->pb, a.file->path().c_str(), AVIO_FLAG_WRITE),
          "cannot write the video");
  std::unique_ptr<AVDictionary, DictionaryFree> options;
  // MP4: the index at the front, so that a player starts before it has it
  // all (moving it there needs a file to read back, not a device).
  if (format.muxer == "mp4" && a.file->path() != a.file->target()) {
    AVDictionary* d = nullptr;
    av_dict_set(&d, "movflags", "+faststart", 0);
    options.reset(d);
  }
  // avformat_write_header may hand back a dictionary of the options it did not use; handing it
  // back to options frees it even when Check throws.
  AVDictionary* d = options.release();
  const int written = avformat_write_header(a.muxer.get(), &d);
  options.reset(d);
  a.Check(written, "cannot write the video");
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Av::OpenVideo(const VideoFormat& format) {
  const AVCodec* codec = avcodec_find_encoder_by_name(std::string(format.video.name).c_str());
  video.reset(avcodec_alloc_context3(codec));
  if (!video) throw std::bad_alloc();
  // 4:2:0 needs even sides: the last column or row is doubled.
  video->width = (width + 1) & ~1;
  video->height = (height + 1) & ~1;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  // 30 gives 30/1; the inverse time base makes one pts step exactly one frame.
  video->framerate = av_d2q(fps, 1 << 20);
  video->time_base = av_inv_q(video->framerate);
  // A key frame every 5 seconds: 150 frames at 30 fps, and never fewer than 1.
  video->gop_size = std::max(1, int(std::lround(fps * 5)));
  // Tags the stream as limited range with SMPTE 170M matrix, primaries and transfer, so decoders
  // need not guess how to turn it back into RGB.
  video->color_range = AVCOL_RANGE_MPEG;
  video->colorspace = AVCOL_SPC_SMPTE170M;
  video->color_primaries = AVCOL_PRI_SMPTE170M;
  video->color_trc = AVCOL_TRC_SMPTE170M;
  // Containers that carry codec set-up in their header want it from the encoder as extradata, not
  // repeated in the stream.
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* d = nullptr;
  if (format.video.name == "libx264") {
    av_dict_set(&d, "preset", kH264Preset, 0);
    av_dict_set(&d, "crf", "18", 0);
  } else {
    // libvpx's real-time mode: slides need little of the slower modes'
    // search, and a 5-minute show encodes in about its length.
    av_dict_set(&d, "deadline", "realtime", 0);
    av_dict_set(&d, "cpu-used", "8", 0);
    av_dict_set(&d, "crf", "24", 0);
    // With crf set, a zero target bit rate puts libvpx in constant-quality mode.
    av_dict_set(&d, "b", "0", 0);
    av_dict_set(&d, "row-mt", "1", 0);
  }
  // The dictionary is freed before Check can throw, so it never leaks.
  const int opened = avcodec_open2(video.get(), codec, &d);
  av_dict_free(&d);
  Check(opened, "cannot open the video encoder");
  // Made after the encoder is open, so avcodec_parameters_from_context copies its final
  // parameters, extradata included.
  video_stream = avformat_new_stream(muxer.get(), nullptr);
  if (video_stream == nullptr) throw std::bad_alloc();
  video_stream->time_base = video->time_base;
  video_stream->avg_frame_rate = video->framerate;
  Check(avcodec_parameters_from_context(video_stream->codecpar, video.get()),
        "cannot open the video encoder");
  picture.reset(av_frame_alloc());
  if (!picture) throw std::bad_alloc();
  picture->format = video->pix_fmt;
  picture->width = video->width;
  picture->height = video->height;
  // Allocates aligned planes; their linesizes may exceed the width, which is why AddPicture passes
  // them to the converter.
  Check(av_frame_get_buffer(picture.get(), 0), "cannot open the video encoder");
}

void VideoEncoder::Av::OpenAudio(const VideoFormat& format, int sample_rate) {
  const AVCodec* codec = avcodec_find_encoder_by_name(std::string(format.audio.name).c_str());
  audio.reset(avcodec_alloc_context3(codec));
  if (!audio) throw std::bad_alloc();
  // The source's rate when the encoder takes it, else the nearest it takes.
  int rate = sample_rate;
  // For example, a list of 48000 and 24000 with a 44100 source gives 48000 (3900 away against
  // 20100).
  if (codec->supported_samplerates != nullptr) {
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r != 0; ++r)
      if (std::abs(*r - sample_rate) < std::abs(best - sample_rate)) best = *r;
    rate = best;
  }
  audio->sample_rate = rate;
  audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  // Starts from the first listed format; a planar or packed float later in the list replaces it,
  // the last such one winning.
  for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) audio->sample_fmt = *f;
  av_channel_layout_default(&audio->ch_layout, 2);
  audio->bit_rate = format.audio.name == "aac" ? 192000 : 128000;
  audio->time_base = AVRational{1, rate};
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* d = nullptr;
  // FFmpeg's AAC encoder searches its quantisers in two loops by default,
  // at two to four times the cost of its fast search, which at this bit
  // rate sounds the same: 5 minutes of a song take a few seconds.
  if (format.audio.name == "aac") av_dict_set(&d, "aac_coder", "fast", 0);
  const int opened = avcodec_open2(audio.get(), codec, &d);
  av_dict_free(&d);
  Check(opened, "cannot open the audio encoder");
  audio_stream = avformat_new_stream(muxer.get(), nullptr);
  if (audio_stream == nullptr) throw std::bad_alloc();
  audio_stream->time_base = audio->time_base;
  Check(avcodec_parameters_from_context(audio_stream->codecpar, audio.get()),
        "cannot open the audio encoder");
  // The encoder takes frames of one size (AAC: 1024 samples) but the last:
  // the sound waits in a FIFO until a frame is full.
  audio_frame_size = audio->frame_size > 0 ? audio->frame_size : 1024;
  small_last_frame = (codec->capabilities &
                      (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  SwrContext* s = nullptr;
  // Converts packed stereo float at the source's rate to the encoder's layout, sample format and
  // rate.
  Check(swr_alloc_set_opts2(&s, &audio->ch_layout, audio->sample_fmt, rate, &stereo,
                            AV_SAMPLE_FMT_FLT, sample_rate, 0, nullptr),
        "cannot convert the sound");
  resampler.reset(s);
  Check(swr_init(resampler.get()), "cannot convert the sound");
  // Room for four frames at first; av_audio_fifo_write grows it, and a short write there means
  // that growth failed.
  fifo.reset(av_audio_fifo_alloc(audio->sample_fmt, 2, audio_frame_size * 4));
  sound.reset(av_frame_alloc());
  if (!fifo || !sound) throw std::bad_alloc();
  sound->format = audio->sample_fmt;
  sound->sample_rate = rate;
  // Sized for a full frame; EncodeSound lowers nb_samples for a shorter last one.
  sound->nb_samples = audio_frame_size;
  Check(av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout), "cannot convert the sound");
  Check(av_frame_get_buffer(sound.get(), 0), "cannot convert the sound");
}

void VideoEncoder::Av::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame,
                           const char* what) {
  // A null frame starts the encoder's flush.
  Check(avcodec_send_frame(codec, frame), what);
  for (;;) {
    const int got = avcodec_receive_packet(codec, packet.get());
    // EAGAIN: it wants more input; EOF: a flush is complete. Either way no packet is left to
    // write.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    Check(got, what);
    // The muxer may set its own stream time base while writing the header, so pts and duration are
    // converted from the encoder's.
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    Check(av_interleaved_write_frame(muxer.get(), packet.get()), "cannot write the video");
  }
}

void VideoEncoder::AddPicture(const Frame& frame) {
  Av& a = *av_;
  // The encoder may still hold the last picture: a fresh buffer then.
  a.Check(av_frame_make_writable(a.picture.get()), "cannot encode the video");
  // The converter draws at the source size into planes of the even size.
  a.converter.Draw(frame, a.width, a.height,
                   {{a.picture->data[0], a.picture->data[1], a.picture->data[2]},
                    {a.picture->linesize[0], a.picture->linesize[1], a.picture->linesize[2]},
                    a.picture->width,
                    a.picture->height});
  RepeatPicture();
}

void VideoEncoder::RepeatPicture() {
  Av& a = *av_;
  // The first picture has pts 0; each call adds one frame, so a repeat lengthens the video by
  // 1/fps.
  a.picture->pts = a.video_pts++;
  a.Send(a.video.get(), a.video_stream, a.picture.get(), "cannot encode the video");
}

void VideoEncoder::AddSound(const float* samples, size_t frames) {
  Av& a = *av_;
  // A silent video drops any sound given.
  if (!a.audio) return;
  // The samples are interleaved stereo floats, `frames` pairs of them, in one plane.
  const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples)};
  // An upper bound on the output for this input plus what the resampler holds back; the buffer is
  // rebuilt only when it is exceeded.
  const int wanted = swr_get_out_samples(a.resampler.get(), int(frames));
  if (wanted > a.converted_capacity) {
    a.converted.assign(2, nullptr);
    int size = 0;
    const int need = av_samples_get_buffer_size(&size, 2, wanted, a.audio->sample_fmt, 0);
    a.Check(need, "cannot convert the sound");
    a.converted_bytes.assign(size_t(need), 0);
    a.Check(av_samples_fill_arrays(a.converted.data(), &size, a.converted_bytes.data(), 2, wanted,
                                   a.audio->sample_fmt, 0),
            "cannot convert the sound");
    a.converted_capacity = wanted;
  }
  // Zero frames passes no input, which flushes the resampler; Finish relies on this.
  const int got = swr_convert(a.resampler.get(), a.converted.data(), a.converted_capacity,
                              frames > 0 ? in : nullptr, int(frames));
  a.Check(got, "cannot convert the sound");
  if (got > 0 && av_audio_fifo_write(a.fifo.get(), reinterpret_cast<void**>(a.converted.data()),
                                     got) < got)
    throw std::bad_alloc();
  while (av_audio_fifo_size(a.fifo.get()) >= a.audio_frame_size) a.EncodeSound(a.audio_frame_size);
}

// Encodes the first `samples` of the FIFO as one frame.
void VideoEncoder::Av::EncodeSound(int samples) {
  // The encoder may still hold a reference to the last buffer.
  Check(av_frame_make_writable(sound.get()), "cannot encode the sound");
  sound->nb_samples = samples;
  if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(sound->data), samples) < samples)
    throw VideoError(name + ": cannot encode the sound: the buffer ran short");
  // Audio pts counts samples, matching the 1/rate time base.
  sound->pts = audio_pts;
  audio_pts += samples;
  Send(audio.get(), audio_stream, sound.get(), "cannot encode the sound");
}

// Adds `samples` of silence to the FIFO.
void VideoEncoder::Av::PadSound(int samples) {
  std::vector<uint8_t*> planes(2, nullptr);
  int size = 0;
  const int need = av_samples_get_buffer_size(&size, 2, samples, audio->sample_fmt, 0);
  Check(need, "cannot encode the sound");
  std::vector<uint8_t> bytes(static_cast<size_t>(need));
  Check(av_samples_fill_arrays(planes.data(), &size, bytes.data(), 2, samples, audio->sample_fmt,
                               0),
        "cannot encode the sound");
  // Writes the sample format's zero value in every channel.
  av_samples_set_silence(planes.data(), 0, samples, 2, audio->sample_fmt);
  if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes.data()), samples) < samples)
    throw std::bad_alloc();
}

void VideoEncoder::Finish() {
  Av& a = *av_;
  if (a.audio) {
    AddSound(nullptr, 0);  // what the resampler holds back
    // As long as the frames: cut there, or filled up with silence.
    const int64_t end = av_rescale_q(a.video_pts, a.video->time_base, a.audio->time_base);
    int64_t left = end - a.audio_pts;
    const int64_t queued = av_audio_fifo_size(a.fifo.get());
    // Samples queued beyond `left` are never read, which cuts the sound at the video's end.
    if (queued < left) a.PadSound(int(left - queued));
    while (left > 0) {
      int n = int(std::min<int64_t>(left, a.audio_frame_size));
      // Without small_last_frame the last frame is filled to full size: with left 300 and frames
      // of 1024, 1024 samples go out and left ends at -724.
      if (n < a.audio_frame_size && !a.small_last_frame) {
        a.PadSound(a.audio_frame_size - int(av_audio_fifo_size(a.fifo.get())));
        n = a.audio_frame_size;
      }
      a.EncodeSound(n);
      left -= n;
    }
    // Audio is drained before video, and both before the trailer, which needs every packet
    // written.
    a.Send(a.audio.get(), a.audio_stream, nullptr, "cannot encode the sound");
  }
  a.Send(a.video.get(), a.video_stream, nullptr, "cannot encode the video");
  a.Check(av_write_trailer(a.muxer.get()), "cannot write the video");
  // Closing before Commit flushes the last bytes into the file and reports a failed write as a
  // VideoError.
  a.Check(avio_closep(&a.muxer->pb), "cannot write the video");
  try {
    // Only here does the written file take the target's name.
    a.file->Commit();
  } catch (const files::ReplaceError& e) {
    throw VideoError(e.what());
  }
}

// Counts every picture sent, repeats included.
int64_t VideoEncoder::frames() const { return av_->video_pts; }

}  // namespace plm::view
