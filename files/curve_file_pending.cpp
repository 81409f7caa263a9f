// Placeholder until the curve-file reader and writer land.
#include "files/curve_file.h"
#include "main/fatal_error.h"

namespace zan {

void put_curve(Model&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "put_curve");
}
void get_sim(Model&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "get_sim");
}
void get_ascii(Model&, const std::string&) {
  fatal_error("Not available in this version of ZAN [%s].", "get_ascii");
}

}  // namespace zan
