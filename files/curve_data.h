// The curve data of simulation and M270 files: blocks of little-endian float32, or
// text rows, with potentials held as whole millivolts.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zan {

/// Writes IEEE-754 single-precision numbers, least-significant byte first, gathered
/// into blocks: a curve of thousands of points is a few stream writes, not one a
/// number. What is left is written by flush() or the destructor; errors show on the
/// stream (ferror), as they would for single writes.
class FloatWriter {
 public:
  /// With f null the numbers are only counted, and past limit the writer is full().
  explicit FloatWriter(std::FILE* f, long limit = -1) : f_(f), limit_(limit) {}
  ~FloatWriter() { flush(); }
  FloatWriter(const FloatWriter&) = delete;
  FloatWriter& operator=(const FloatWriter&) = delete;

  void put(float v);
  void flush();
  /// The numbers put so far.
  long count() const { return count_; }
  /// More numbers were put than the limit (when one was given).
  bool full() const { return limit_ >= 0 && count_ > limit_; }

 private:
  static constexpr int kBytes = 4096;
  std::FILE* f_;
  unsigned char buf_[kBytes];
  int used_ = 0;
  long limit_;
  long count_ = 0;
};

float get_float_le(const unsigned char* p);

/// A potential in volts as whole millivolts, floor(v x 1000 + 0.5); false when the
/// 16-bit field cannot hold it (or it is no finite number).
bool volts_to_mv(double volts, int16_t& mv);

struct CurveBuffers;

/// Reads c.nexp text rows "current potential [time]" from the rest of the file into
/// iexp (A) and epot (V, stored as whole mV); the time is skipped. False when a row
/// lacks a number or a potential does not fit 16-bit millivolts.
bool read_text_rows(std::FILE* f, CurveBuffers& c);

/// Reads the two binary blocks of c.nexp float32 each: currents (A), then potentials
/// (V, stored as whole mV). False when the file ends first, a current is no finite
/// number or a potential does not fit 16-bit millivolts.
bool read_binary_blocks(std::FILE* f, CurveBuffers& c);

}  // namespace zan
