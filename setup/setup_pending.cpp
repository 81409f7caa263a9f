// Placeholder until the set-up screens and keyboard entry land.
#include "main/fatal_error.h"
#include "platform/console.h"
#include "setup/edit_setup.h"
#include "setup/fit_command.h"
#include "setup/input_mechanism.h"

namespace zan {

int16_t edit_setup(App&, std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "edit_setup");
}
int warn_key(Console& con, const char* format, const char* arg) {
  // 143 is 15 + 128, white with the blink bit. Colour 15 is put back before the key is read, so
  // later text does not blink.
  con.text_color(143);
  con.print(format, arg);
  con.text_color(15);
  return con.read_key();
}
// Minus one equals SETUP_REFUSED: a caller sees a command that changed nothing.
int16_t fit_command(App&, const char*) { return -1; }
void input_mechanism(Console&, Model&) {
  fatal_error("Not available in this version of ZAN [%s].", "input_mechanism");
}
// The addition is done in int, hence the cast.
int16_t next_line(Console&, int16_t row) { return static_cast<int16_t>(row + 1); }

}  // namespace zan
