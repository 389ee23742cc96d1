// The timing commands: "Start" closes a run of the PLM file, "SetTime"
// (alias "Time"), "Wait" and "End" move the statement time, "SetDelta"
// (alias "Delta") sets the step of "&".
//
// Times are computed in 64 bits (128 where a song length is scaled), so no
// value of a script or a MIDI file can overflow. A statement whose time
// falls outside what the PLM file can hold, 0 to PBinaryOut::kMaxTick, is
// refused with an error and leaves the time where it was; the writer is
// never handed such a time.
#include <string>

#include "plmc/driver/compile.h"
#include "plmc/parse/args.h"

namespace {

// Where ToOutputTicks saturates: far beyond any time the file can hold,
// and far enough from the ends of int64_t that an int may be added.
constexpr int64_t kTickSaturation = int64_t{1} << 62;

}  // namespace

// MIDI ticks of the song in PLM ticks: the product first, the division
// truncating toward zero. Song lengths may come near 2^63, so the product
// is taken in 128 bits.
int64_t Compiler::ToOutputTicks(int64_t miditicks) const {
  // The usual case, whose product cannot pass 2^56: in 64 bits.
  if (miditicks >= 0 && miditicks < (int64_t{1} << 50) && timebase < (1 << 6)) {
    return miditicks * timebase / timing.smftimebase;
  }
  __int128 t = static_cast<__int128>(miditicks) * timebase / timing.smftimebase;
  if (t > kTickSaturation) return kTickSaturation;
  if (t < -kTickSaturation) return -kTickSaturation;
  return static_cast<int64_t>(t);
}

void Compiler::RaiseTimeLimit(int locate) const {
  Raise("時間がオーバーしています 値域 = 0～" +
            std::to_string(plm::PBinaryOut::kMaxTick),
        locate);
}

int Compiler::CheckedTime(int64_t t, int locate) const {
  if (t < 0 || t > plm::PBinaryOut::kMaxTick) RaiseTimeLimit(locate);
  return static_cast<int>(t);
}

// Start(): writes the records collected so far as a run. The writer's time
// goes back to 0; the statement time stays.
void Compiler::_Start(Token* top) {
  plmc::Args(*this, top).End();
  PaintVram();
  output->Start();
}

// SetTime(measure, tick?): measure >= 1, counted from 1; tick >= 0, in PLM
// ticks after the start of the measure.
void Compiler::_SetTime(Token* top) {
  plmc::Args a(*this, top);
  int at = a.Where();
  int m = a.Num(plmc::kPositive) - 1;
  int tick = a.Opt(plmc::kNonNegative, 0);
  a.End();
  time = CheckedTime(ToOutputTicks(timing.GetTick(m)) + tick, at);
}

// SetDelta(delta): delta >= 1, the step of "&".
void Compiler::_SetDelta(Token* top) {
  plmc::Args a(*this, top);
  int step = a.Num(plmc::kPositive);
  a.End();
  delta = step;
}

// Wait(step): step >= 1 ticks later.
void Compiler::_Wait(Token* top) {
  plmc::Args a(*this, top);
  int at = a.Where();
  int step = a.Num(plmc::kPositive);
  a.End();
  time = CheckedTime(static_cast<int64_t>(time) + step, at);
}

// End(): one tick before the end of the song, which only a MIDI file
// supplies; without one the time stays and a warning says why.
void Compiler::_End(Token* top) {
  plmc::Args(*this, top).End();
  if (timing.endtime == 0) {
    infile->ErrorMessage(
        "演奏終了時間が計算できません。MIDIファイルを指定して下さい。",
        Error::warnning, place);
  }
  time = CheckedTime(ToOutputTicks(timing.endtime) - 1, -1);
}
