// gif2png NAME: writes the first image of NAME as a PNG beside it.
#include "common/program_text.h"
#include "common/version.h"
#include "converters/convert_main.h"
#include "converters/sources.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "gif2png (PLM show tool chain) " PLM_VERSION "\n",
    .usage = "usage: gif2png <picture file>\n",
};

}  // namespace

int main(int argc, char** argv) {
  return converters::ConvertMain(argc, argv, "gif2png", kText, converters::PictureFromGif);
}
