/*
 * Copies a mechanism to the heap; when memory runs out fatal_error throws, so null is never
 * returned.
 */
#include "app/app.h"

#include <new>

#include "base/fatal_error.h"

namespace zan {

std::unique_ptr<Mechanism> copy_mechanism(const Mechanism& mech, const char* caller) {
  try {
    return std::make_unique<Mechanism>(mech);
  } catch (const std::bad_alloc&) {
    fatal_error("Memory request failed [%s].", caller);
  }
}

}  // namespace zan
