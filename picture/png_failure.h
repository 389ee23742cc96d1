// libpng's errors as the PNG writer and reader take them: libpng
// calls OnPngError, which keeps the message and jumps back to the setjmp
// of the caller's PngFailure; warnings are dropped.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace picture {

struct PngFailure {
  std::jmp_buf jump;
  char message[200] = "libpng failed";
};

inline void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

inline void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace picture
