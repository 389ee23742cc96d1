/*
 * Owns one iconv descriptor; it is closed on destruction only when opening succeeded, and Convert
 * and Reset call iconv directly.
 */
#include "common/iconv_handle.h"

namespace console {

namespace {

// The value iconv_open returns when it cannot open the conversion.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

IconvHandle::IconvHandle(const char* from, const char* to) : cd_(iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (ok()) iconv_close(cd_);
}

bool IconvHandle::ok() const { return cd_ != kNoDescriptor; }

std::size_t IconvHandle::Convert(char** in, std::size_t* inleft, char** out,
                                 std::size_t* outleft) {
  return iconv(cd_, in, inleft, out, outleft);
}

void IconvHandle::Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

}  // namespace console
