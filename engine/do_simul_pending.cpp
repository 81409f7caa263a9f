// Placeholder until the simulation engine lands.
#include "engine/simulation.h"
#include "main/fatal_error.h"

namespace zan {

void Do_Simul(SimRun&) { fatal_error("Not available in this version of ZAN [%s].", "Do_Simul"); }

}  // namespace zan
