// Placeholder until the mechanism-file reader and writer land.
#include "files/mechanism_file.h"
#include "main/fatal_error.h"

namespace zan {

// A stub has no value of its own to return, so it relies on fatal_error not coming back. Each one
// passes its own name, so the message shows which operation was reached.
char get_header(std::FILE*, Model&, int16_t&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "get_header");
}
void put_header(std::FILE*, const Model&) {
  fatal_error("Not available in this version of ZAN [%s].", "put_header");
}
int16_t get_mechanism(Model&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "get_mechanism");
}
void put_mechanism(const Model&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "put_mechanism");
}

}  // namespace zan
