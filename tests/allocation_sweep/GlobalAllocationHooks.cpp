// The replaced global allocation and deallocation functions, every standard
// form: plain, array, nothrow, sized and aligned. They allocate with malloc
// and posix_memalign, count live blocks and fail on the armed countdown
// (AllocationCountdown.h). The shared libraries under test allocate through
// the same functions, since a program's replacement serves all of them.
#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCountdown.h"

namespace Zeltra {
namespace Testing {
namespace {

// Zero-initialised atomics are constant-initialised, so allocations made while other files
// construct their static objects already find these four values in place.
std::atomic<std::int64_t> g_live{0};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_fired{false};
std::atomic<std::size_t> g_remaining{0};

// Whether this allocation is the one the countdown fails.
bool CountdownFires() noexcept {
  // Allocations made while nothing is armed leave g_remaining alone, so test set-up does not use
  // up the failing index.
  if (!g_armed.load(std::memory_order_relaxed)) {
    return false;
  }
  // fetch_sub returns the value before the decrement. With a failing index of 2, three allocations
  // see 2, 1 and 0, and the third fails; the wrapped counter is not read again until the next
  // constructor resets it.
  if (g_remaining.fetch_sub(1, std::memory_order_relaxed) != 0) {
    return false;
  }
  // Disarming at the first failure makes it the only one of this countdown, so allocations during
  // unwinding succeed again.
  g_armed.store(false, std::memory_order_relaxed);
  g_fired.store(true, std::memory_order_relaxed);
  return true;
}

// Returns null both for a countdown failure and for real exhaustion; each operator new form then
// either passes the null on or throws.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (CountdownFires()) {
    return nullptr;
  }
  // A request for zero bytes still yields a distinct block.
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = nullptr;
  // malloc aligns for std::max_align_t at most. Larger powers of two go to posix_memalign, which
  // also needs a multiple of the pointer size.
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(bytes);
  } else if (posix_memalign(&block, alignment, bytes) != 0) {
    block = nullptr;
  }
  // Only blocks really handed out are counted, which mirrors Deallocate skipping null.
  if (block != nullptr) {
    g_live.fetch_add(1, std::memory_order_relaxed);
  }
  return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

// free accepts blocks from both malloc and posix_memalign, so every delete form can end here and
// ignore its size and alignment. Deleting null is legal and must not lower the count.
void Deallocate(void* block) noexcept {
  if (block != nullptr) {
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
  }
}

constexpr std::size_t kDefaultAlignment = alignof(std::max_align_t);

}  // namespace

std::int64_t LiveAllocations() noexcept { return g_live.load(std::memory_order_relaxed); }

// The state is global, so countdowns must not overlap: a second would overwrite the first, and its
// destructor would disarm both. Arming comes last, once the index is set.
AllocationCountdown::AllocationCountdown(std::size_t failingIndex) noexcept {
  g_fired.store(false, std::memory_order_relaxed);
  g_remaining.store(failingIndex, std::memory_order_relaxed);
  g_armed.store(true, std::memory_order_relaxed);
}

// Runs during unwinding too, so the handler that catches std::bad_alloc, and the checks after it,
// allocate normally.
AllocationCountdown::~AllocationCountdown() { g_armed.store(false, std::memory_order_relaxed); }

// Stays true after the failure has disarmed the countdown, which is how FailsWithBadAlloc detects
// a call that swallowed it.
bool AllocationCountdown::Fired() const noexcept { return g_fired.load(std::memory_order_relaxed); }

}  // namespace Testing
}  // namespace Zeltra

using Zeltra::Testing::Allocate;
using Zeltra::Testing::AllocateOrThrow;
using Zeltra::Testing::Deallocate;
using Zeltra::Testing::kDefaultAlignment;

void* operator new(std::size_t size) { return AllocateOrThrow(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kDefaultAlignment); }
// The nothrow forms count as failure points too, but the caller sees null instead of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { Deallocate(block); }
void operator delete[](void* block) noexcept { Deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { Deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete(void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Deallocate(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Deallocate(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Deallocate(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Deallocate(block);
}
