// Control over the global allocation functions that GlobalAllocationHooks.cpp
// puts in place of the standard ones, for the whole program.
//
// Every operator new (plain, array, nothrow, aligned) counts the block it
// hands out and every operator delete counts it back, so LiveAllocations()
// tells how many blocks are alive. While an AllocationCountdown is armed, the
// allocation with the given index (0 for the first one after arming) fails:
// the throwing forms throw std::bad_alloc, the nothrow forms return null.
// Exactly one allocation fails; the countdown disarms itself when it fires.
//
//   {
//     AllocationCountdown countdown(2);  // the third allocation fails
//     policy->SetImplementationListOrder(codec, order);
//   }                                    // disarmed
//
// Arm it only around the call under test: the test framework allocates too.
// One countdown at a time, on one thread.
#ifndef ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONCOUNTDOWN_H
#define ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONCOUNTDOWN_H

#include <cstddef>
#include <cstdint>

namespace Zeltra {
namespace Testing {

// Blocks handed out by operator new and not yet given back.
std::int64_t LiveAllocations() noexcept;

class AllocationCountdown {
 public:
  explicit AllocationCountdown(std::size_t failingIndex) noexcept;
  ~AllocationCountdown();

  AllocationCountdown(const AllocationCountdown&) = delete;
  AllocationCountdown& operator=(const AllocationCountdown&) = delete;

  // Whether the allocation with the armed index was reached and failed.
  bool Fired() const noexcept;
};

}  // namespace Testing
}  // namespace Zeltra

#endif  // ZELTRA_TESTS_ALLOCATION_SWEEP_ALLOCATIONCOUNTDOWN_H
