#include "platform/console.h"
#include "setup/edit_setup.h"

namespace zan {

// Warnings blink in white so that they stand out from the screen they interrupt; the
// format carries its own bell.
int warn_key(Console& con, const char* format, const char* arg) {
  con.text_color(kWhite + kBlink);
  con.print(format, arg);
  con.text_color(kWhite);
  return con.wait_key();
}

}  // namespace zan
