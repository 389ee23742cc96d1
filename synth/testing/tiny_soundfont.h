// A SoundFont 2 file of a few kilobytes, built in memory for tests: one
// looped sine wave (441 Hz, 100 samples a period, at 44100 Hz, its root key
// 69) with the default envelope, which starts in a millisecond, and two
// presets of bank 0: program 0 plays it as it is, program 1 an octave
// higher. Channel 10's drum bank 128 has nothing, so drum notes are silent.
//
// The file is a RIFF "sfbk" form of three lists: INFO (version), sdta (the
// 16-bit samples) and pdta (the nine tables of presets, instruments and
// samples, each ending with a terminal record). Numbers are little-endian.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plm::synth::testing {

using Bytes = std::vector<uint8_t>;

class TinySoundfont {
 public:
  static constexpr int kPeriod = 100;
  static constexpr int kSamples = 1000;
  static constexpr int kLoopStart = 100;
  static constexpr int kLoopEnd = 900;

  static Bytes Build() {
    Bytes sdta = List("sdta", Chunk("smpl", Samples()));
    Bytes pdta = List("pdta", Join({
        Chunk("phdr", Join({Preset("Sine", 0, 0), Preset("Sine up", 1, 1), Preset("EOP", 0, 2)})),
        Chunk("pbag", Join({Bag(0), Bag(1), Bag(3)})),
        Chunk("pmod", Bytes(10, 0)),
        // Preset 0: the instrument. Preset 1: 12 semitones up, the instrument.
        Chunk("pgen", Join({Gen(kInstrument, 0), Gen(kCoarseTune, 12), Gen(kInstrument, 0),
                            Gen(0, 0)})),
        Chunk("inst", Join({Name("Sine", 20), Word(0), Name("EOI", 20), Word(1)})),
        Chunk("ibag", Join({Bag(0), Bag(2)})),
        Chunk("imod", Bytes(10, 0)),
        // Loop for as long as the key is held; the sample, last.
        Chunk("igen", Join({Gen(kSampleModes, 1), Gen(kSampleId, 0), Gen(0, 0)})),
        // The terminal sample header is named "EOS" and otherwise zero.
        Chunk("shdr", Join({Sample("Sine"), Name("EOS", 46)})),
    }));
    Bytes info = List("INFO", Join({Chunk("ifil", Join({Word(2), Word(1)})),
                                    Chunk("isng", Name("EMU8000", 8)),
                                    Chunk("INAM", Name("Tiny", 6))}));
    Bytes body = Join({Text("sfbk"), info, sdta, pdta});
    return Join({Text("RIFF"), DWord(uint32_t(body.size())), body});
  }

 private:
  static constexpr int kInstrument = 41;
  static constexpr int kCoarseTune = 51;
  static constexpr int kSampleId = 53;
  static constexpr int kSampleModes = 54;

  static Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
  static Bytes Word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
  static Bytes DWord(uint32_t v) { return Join({Word(v & 0xFFFF), Word(v >> 16)}); }
  // `s` zero-padded to `size` bytes.
  static Bytes Name(std::string_view s, size_t size) {
    Bytes out = Text(s);
    out.resize(size, 0);
    return out;
  }
  static Bytes Chunk(std::string_view id, const Bytes& data) {
    return Join({Text(id), DWord(uint32_t(data.size())), data});
  }
  static Bytes List(std::string_view type, const Bytes& chunks) {
    return Chunk("LIST", Join({Text(type), chunks}));
  }
  static Bytes Preset(std::string_view name, int program, int bag) {
    return Join({Name(name, 20), Word(uint32_t(program)), Word(0), Word(uint32_t(bag)), DWord(0),
                 DWord(0), DWord(0)});
  }
  static Bytes Bag(int generator) { return Join({Word(uint32_t(generator)), Word(0)}); }
  static Bytes Gen(int op, int amount) {
    return Join({Word(uint32_t(op)), Word(uint32_t(uint16_t(int16_t(amount))))});
  }
  static Bytes Sample(std::string_view name) {
    return Join({Name(name, 20), DWord(0), DWord(kSamples), DWord(kLoopStart), DWord(kLoopEnd),
                 DWord(44100), Bytes{69, 0}, Word(0), Word(1)});
  }
  // The sine wave and the 46 zero samples the format asks after a sample.
  static Bytes Samples() {
    Bytes out;
    for (int i = 0; i < kSamples + 46; ++i) {
      const double v = i < kSamples ? 16000 * std::sin(2 * M_PI * i / kPeriod) : 0;
      out.push_back(uint8_t(int16_t(std::lround(v))));
      out.push_back(uint8_t(uint16_t(int16_t(std::lround(v))) >> 8));
    }
    return out;
  }
};

}  // namespace plm::synth::testing
