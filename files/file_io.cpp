#include "files/file_io.h"

#include <cstdio>
#include <unistd.h>

namespace zan {

bool read_file_line(std::FILE* f, std::string& line) {
  line.clear();
  while (line.size() < 79) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

AtomicFile::~AtomicFile() {
  if (f_) {
    std::fclose(f_);
    std::remove(temp_.c_str());
  }
}

bool AtomicFile::open(const std::string& path) {
  path_ = path;
  temp_ = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
  f_ = std::fopen(temp_.c_str(), "wb");
  return f_ != nullptr;
}

bool AtomicFile::commit() {
  if (!f_) return false;
  bool ok = std::ferror(f_) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(temp_.c_str());
  return ok;
}

}  // namespace zan

#include <sys/stat.h>

namespace zan {

std::FILE* open_for_reading(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zan

#include <cmath>
#include <cstring>

#include "base/scan_fields.h"
#include "model/curves.h"

namespace zan {

void put_float_le(std::FILE* f, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  unsigned char b[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  std::fwrite(b, 1, sizeof b, f);
}

float get_float_le(const unsigned char* p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool volts_to_mv(double volts, int16_t& mv) {
  double r = std::floor(volts * 1000.0 + 0.5);
  if (!(r >= INT16_MIN && r <= INT16_MAX)) return false;
  mv = static_cast<int16_t>(r);
  return true;
}

std::string rest_of(std::FILE* f) {
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

bool read_binary_blocks(std::FILE* f, CurveBuffers& c) {
  const int n = c.nexp;
  std::string block(static_cast<size_t>(8) * n, '\0');
  if (std::fread(block.data(), 1, block.size(), f) != block.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  for (int i = 0; i < n; ++i) {
    const float current = get_float_le(p + 4 * i);
    if (!std::isfinite(current)) return false;
    c.iexp[i] = current;
    if (!volts_to_mv(get_float_le(p + 4 * (n + i)), c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

bool read_text_rows(std::FILE* f, CurveBuffers& c) {
  const std::string data = rest_of(f);
  ScanFields in(data.c_str());
  for (int i = 0; i < c.nexp; ++i) {
    float current = 0, volts = 0, skipped = 0;
    const int before = in.count();
    in.real(current).real(volts);
    if (in.count() != before + 2) return false;
    in.real(skipped);
    c.iexp[i] = current;
    if (!volts_to_mv(volts, c.epot[i])) return false;
    c.eexp[i] = c.epot[i];
  }
  c.eexp_known = 1;
  return true;
}

}  // namespace zan
