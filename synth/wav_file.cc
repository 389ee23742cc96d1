/*
 * Streams a renderer's remaining frames into a stereo float WAV file. Header builds the 58 header
 * bytes from a frame count known in advance. WriteWav then renders pieces of 4096 frames, splits
 * each float into four little-endian bytes and writes them after the header. All writing goes to
 * the path ReplacingFile gives, and Commit is reached only after every write and the close have
 * succeeded.
 */
#include "synth/wav_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/replacing_file.h"
#include "common/unique_file.h"

namespace plm::synth {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 4;
constexpr int kFrameBytes = kChannels * kBytesPerSample;
constexpr uint16_t kFormatIeeeFloat = 3;

void Append(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> Header(int sample_rate, uint64_t frames) {
  const uint64_t data = frames * kFrameBytes;
  std::vector<uint8_t> h;
  Append(h, "RIFF");
  // The RIFF size counts every byte after its own first 8: the header's other 50 plus the data.
  // For example, 1000 frames give 8000 data bytes and a size of 8050.
  AppendLittleEndian(h, kWavHeaderBytes - 8 + data, 4);
  Append(h, "WAVE");
  Append(h, "fmt ");
  // The 16 bytes of format fields, plus the 2-byte extension size written last.
  AppendLittleEndian(h, 18, 4);
  AppendLittleEndian(h, kFormatIeeeFloat, 2);
  AppendLittleEndian(h, kChannels, 2);
  AppendLittleEndian(h, uint64_t(sample_rate), 4);
  // Byte rate: at 44100 Hz this is 44100 × 8 = 352800.
  AppendLittleEndian(h, uint64_t(sample_rate) * kFrameBytes, 4);
  AppendLittleEndian(h, kFrameBytes, 2);      // block align
  AppendLittleEndian(h, kBytesPerSample * 8, 2);
  AppendLittleEndian(h, 0, 2);                // no extension
  Append(h, "fact");
  AppendLittleEndian(h, 4, 4);
  // Frames, that is samples per channel, not bytes.
  AppendLittleEndian(h, frames, 4);
  Append(h, "data");
  AppendLittleEndian(h, data, 4);
  return h;
}

}  // namespace

void WriteWav(SongRenderer& renderer, const std::string& path,
              const std::function<void(int64_t frames)>& progress) {
  const auto fail = [&path](const std::string& why) {
    return SynthError("Cannot write " + path + ": " + why + ".");
  };
  const uint64_t frames = uint64_t(renderer.total_frames() - renderer.position());
  // Data plus the 50 header bytes must fit the 32-bit RIFF size: (4294967295 − 50) / 8 = 536870905
  // frames at most, about 3.4 hours at 44100 Hz.
  if (frames > (UINT32_MAX - (kWavHeaderBytes - 8)) / kFrameBytes)
    throw fail("the song lasts longer than a WAV file can hold");
  try {
    files::ReplacingFile target(path);
    files::UniqueFile file(std::fopen(target.path().c_str(), "wb"));
    if (!file) throw fail(std::strerror(errno));
    const std::vector<uint8_t> header = Header(renderer.sample_rate(), frames);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
      throw fail(std::strerror(errno));

    constexpr size_t kPiece = 4096;
    std::vector<float> samples(kPiece * kChannels);
    std::vector<uint8_t> bytes(kPiece * kFrameBytes);
    int64_t written = 0;
    // Render gives the number of frames it filled, and 0 ends the loop.
    while (size_t n = renderer.Render(samples.data(), kPiece)) {
      for (size_t i = 0; i < n * kChannels; ++i) {
        // Shifting the bit pattern byte by byte writes little-endian whatever the host's byte
        // order.
        const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
        for (int b = 0; b < kBytesPerSample; ++b) bytes[i * kBytesPerSample + size_t(b)] = uint8_t(bits >> (8 * b));
      }
      if (std::fwrite(bytes.data(), kFrameBytes, n, file.get()) != n)
        throw fail(std::strerror(errno));
      written += int64_t(n);
      if (progress) progress(written);
    }
    // release() hands the stream to fclose so UniqueFile does not close it again. A failed close
    // can mean buffered data was lost, so it throws before Commit.
    if (std::fclose(file.release()) != 0) throw fail(std::strerror(errno));
    target.Commit();
  } catch (const files::ReplaceError& e) {
    // Errors from ReplacingFile reach callers as the same SynthError as every other failure here.
    throw SynthError(e.what());
  }
}

}  // namespace plm::synth
