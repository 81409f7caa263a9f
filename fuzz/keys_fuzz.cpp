// The headless key decoder on any bytes: every key it gives is a byte, an extended
// key of the program's codes, or the end; it reads every byte at most once and never
// more than a sequence in hand needs (no key is made of bytes past the end).
#include <cstdlib>
#include <string>

#include "platform/headless_presenter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  zan::KeyDecoder keys([&]() { return pos < size ? static_cast<int>(data[pos++]) : -1; });
  size_t count = 0;
  for (;;) {
    const int key = keys.next_key();
    if (key == zan::kEndOfInput) break;
    const bool plain = key >= 0 && key <= 255;
    const int code = key - zan::kExtendedKey;
    const bool extended = code == 75 || code == 77 || code == 115 || code == 116 || code == 82 || code == 83 ||
                          (code >= 120 && code <= 129);
    if (!plain && !extended) std::abort();
    // Each key takes at least one byte of the input.
    if (++count > size) std::abort();
  }
  if (pos != size) std::abort();  // the end is reported only after the last byte
  return 0;
}
