// Simulation files (".sim": header and binary blocks) and ASCII curve files (".prn").
#pragma once

#include <string>

#include "files/atomic_file.h"
#include "model/model.h"

namespace zan {

/// What a curve file is written from: the settings (the file of a chronoamperogram
/// settles AM and NC in them), the scale of the written currents and the curve.
struct CurveToWrite {
  ExperimentParameters& par;
  const LinearScale& scale;
  const CurveBuffers& curves;
};

/// True when every current put_curve would write (slope x isim + intcp, A) is a
/// finite number.
bool curve_writable(const Model& m);

/// Writes the simulated curve; a curve that is not writable ends the program with
/// "Current is not a finite number: [%s] not written." and leaves any file as it was.
/// Otherwise writes a simulation file when the text from the first "." of
/// the name is exactly ".sim", an ASCII curve file otherwise. sync: see AtomicFile.
void put_curve(Model& m, const std::string& path, SaveSync sync = SaveSync::Each);

/// The first half of put_curve, for curves simulated on other threads: the whole file
/// is written beside path into out, which removes it again unless place_curve puts it
/// in place. sync: SaveSync::Later or Started. Fails as put_curve does.
void write_curve_aside(const CurveToWrite& c, const std::string& path, AtomicFile& out,
                       SaveSync sync = SaveSync::Later);
/// The second half: renames the file written aside over path; a failure ends the
/// program with "Unable to write simulation file [%s].".
void place_curve(AtomicFile& out, const std::string& path);

/// Time of point i, s, as the ASCII curve file writes it: i x ST for CV and SDC,
/// i x ST / 2 for SWV (two pulses per step), (i - 9) x ST for CA (the ten points at IP
/// before the step end at time 0).
double point_time(const ExperimentParameters& p, int i);

/// Reads a simulation file into the settings and the experimental curve.
void get_sim(Model& m, const std::string& path);

/// Reads an ASCII curve file into the experimental curve.
void get_ascii(Model& m, const std::string& path);

}  // namespace zan
