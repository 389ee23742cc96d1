// bmp2png NAME: writes NAME's picture as a PNG beside it.
#include "common/program_text.h"
#include "common/version.h"
#include "converters/convert_main.h"
#include "converters/sources.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "bmp2png (PLM show tool chain) " PLM_VERSION "\n",
    .usage = "usage: bmp2png <picture file>\n",
};

}  // namespace

int main(int argc, char** argv) {
  return converters::ConvertMain(argc, argv, "bmp2png", kText, converters::PictureFromBmp);
}
