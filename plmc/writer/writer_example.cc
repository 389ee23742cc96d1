// writer_example FILE: writes a small PLM show with the writer, the way the
// compiler does: header block, page and palette set-up, drawing, a fade
// whose steps are emitted ahead of time, a second run after a start record.
#include <cstdio>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"

namespace {

void WriteShow(plm::PBinaryOut& out) {
  out.CompilerName("writer_example");
  out.TimeBase(48);
  out.End();

  plm::PBinaryOut::VScreenDescription screens[2] = {{0, {640, 480}, 0}, {1, {640, 480}, 0}};
  out.AllocateScreen(screens, 2);
  out.AllocatePalette(0);
  const plm::PBinaryOut::Palette colors[3] = {{0, 0, 0, 0}, {1, 255, 255, 255}, {2, 0, 0, 160}};
  out.SetPalette(0, colors, 3);
  out.StorePalette(0);

  out.SetTime(96);
  out.DrawBoxFill(0, 255, {0, 0, 99, 99}, 2);
  out.DrawString(0, 255, plm::kDrawGlyph, 1, 0, {8, 16}, "Hello");
  out.Move(0, plm::kDisplayScreen, 255, {0, 0, 639, 479}, {0, 0});
  // A fade over two beats in four steps: each step is emitted at its own
  // tick, then the time goes back to the statement's.
  out.AllocatePalette(plm::kFadePalette);
  for (int step = 1; step <= 4; ++step) {
    out.SetTime(96 + step * 24);
    out.MergePalette(0, 0, plm::kFadePalette, 0, 8, 0, 0, 8, 0, 100 - step * 25, step * 25);
    out.StorePalette(plm::kFadePalette);
  }
  out.SetTime(96);
  out.DrawLine(0, 255, {0, 0, 99, 99}, 1);

  out.SetTime(200);
  out.Start();
  out.SetTime(48);
  out.FreePalette(plm::kFadePalette);
  out.FreeScreen(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: writer_example FILE\n");
    return 1;
  }
  plm::PBinaryOut out(argv[1]);
  WriteShow(out);
  if (!out.Close()) {
    std::fprintf(stderr, "writer_example: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}
