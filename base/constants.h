// Physical constants in the units the program computes with. The engine works in
// millivolts, millimolar and centimetres; the digits are those every stored curve was
// computed with, so they stay exactly as written.
#pragma once

namespace zan {

/// F / R in kelvin per millivolt: F/(R T) per mV is FARADAY_OVER_R_PER_MV / T.
constexpr double FARADAY_OVER_R_PER_MV = 11.6045035066;

/// The Faraday constant (C/mol) times 1e-6: a flux in mM x cm per time step becomes
/// mol/cm^2 with the 1e-6 (1 mM = 1e-6 mol/cm^3).
constexpr double FARADAY_MICRO = 0.0964846;

/// 0 degrees Celsius in kelvin: temperatures are typed and written in degrees Celsius
/// and held in kelvin.
constexpr double CELSIUS_ZERO_K = 273.15;

}  // namespace zan
