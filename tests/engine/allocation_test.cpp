// The engine takes no memory from the heap while it runs: the profiles live in the
// work area allocated once by the program, everything else in fixed arrays. The
// global allocation functions of this test program count the allocations made by
// a thread while it has asked them to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/engine/sim_fixture.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// The nothrow form too (std::stable_sort's buffer takes it): every block the deletes
// below free must come from malloc, or a sanitizer's own new would meet free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zan {
namespace {

using test::SimFixture;

// Allocations made by one whole run of the fixture's experiment.
long allocations_of_a_run(SimFixture& f) {
  f.model.par.NP = count_points_rounding_times(f.model.par);
  f.prepare();
  allocations = 0;
  counting = true;
  do_simul(f.run);
  counting = false;
  return allocations;
}

TEST(EngineMemory, NoAllocationWhileARunGoesOn) {
  SimFixture cv;  // the default CV, 12 000 time steps
  EXPECT_EQ(allocations_of_a_run(cv), 0);

  // A catalytic square wave with double-layer charging, conditioning and a vertex
  // delay: every routine of the time step and of the programme.
  SimFixture swv;
  test::catalytic_square_wave(swv);
  swv.model.par.CP = 200;
  swv.model.par.CT = 0.3f;
  swv.model.par.VD = 0.2f;
  EXPECT_EQ(allocations_of_a_run(swv), 0);
  ASSERT_GT(swv.isim()[300], 0.0f);  // the run did simulate

  // The counter itself sees an allocation.
  counting = true;
  allocations = 0;
  void* volatile p = ::operator new(16);
  ::operator delete(p);
  counting = false;
  EXPECT_EQ(allocations, 1);
}

}  // namespace
}  // namespace zan
