// An iconv conversion descriptor, closed when its owner goes.
#pragma once

#include <iconv.h>

#include <cstddef>

namespace console {

class IconvHandle {
 public:
  // Opens the conversion from the encoding `from` to the encoding `to`
  // (iconv's names, such as "UTF-8" and "CP932"); ok() tells whether iconv
  // has it.
  IconvHandle(const char* from, const char* to);
  ~IconvHandle();
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool ok() const;

  // iconv(3) on this descriptor, which must be ok(): converts bytes of
  // `*in` into `*out`, moving both on, and returns the number of
  // characters converted inexactly, or (size_t)-1 with errno set where it
  // stopped (EILSEQ, EINVAL, E2BIG). With `in` null it writes what returns
  // the output to its initial state.
  std::size_t Convert(char** in, std::size_t* inleft, char** out, std::size_t* outleft);

  // Returns the descriptor to its initial state, writing nothing: after a
  // failure, before a conversion that must not depend on the one before.
  void Reset();

 private:
  iconv_t cd_;
};

}  // namespace console
