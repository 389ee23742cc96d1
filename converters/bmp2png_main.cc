// bmp2png NAME: writes NAME's picture as a PNG beside it.
#include "converters/convert_main.h"
#include "converters/sources.h"

int main(int argc, char** argv) {
  return converters::ConvertMain(argc, argv, "bmp2png", converters::PictureFromBmp);
}
