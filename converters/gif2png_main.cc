// gif2png NAME: writes the first image of NAME as a PNG beside it.
#include "converters/convert_main.h"
#include "converters/sources.h"

int main(int argc, char** argv) {
  return converters::ConvertMain(argc, argv, "gif2png", converters::PictureFromGif);
}
