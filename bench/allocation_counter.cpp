// Every heap allocation in the benchmark process passes through here and is counted, so a figure
// can tell how many a stretch of frames made. The C allocator itself is taken over, not only
// operator new: SDL, the mixer, the speech library and our own C calls allocate with malloc, and
// operator new ends in malloc too, so each allocation is counted once whoever makes it, on any
// thread.
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "figures.hpp"

extern "C" {
// The C library's own allocator, under the names it exports for allocators that wrap it.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> elsewhere{0};  // on threads other than the game's (the mixer's audio callback)
std::atomic<bool> tracing{false};
thread_local bool onGameThread = false;
thread_local bool insideTrace = false;

// Where an allocation came from, written straight to standard error (no allocation of its own:
// the symbol names are the executable's and its libraries', as the loader knows them).
void trace() {
  if (insideTrace) return;
  insideTrace = true;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  static const char rule[] = "---- allocation\n";
  (void)!write(STDERR_FILENO, rule, sizeof rule - 1);
  backtrace_symbols_fd(frames + 2, depth - 2, STDERR_FILENO);
  insideTrace = false;
}

void count() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (!onGameThread) elsewhere.fetch_add(1, std::memory_order_relaxed);
  if (tracing.load(std::memory_order_relaxed)) trace();
}

bool power_of_two(size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}  // namespace

uint64_t bench::allocation_count() { return allocations.load(std::memory_order_relaxed); }

uint64_t bench::allocations_off_game_thread() { return elsewhere.load(std::memory_order_relaxed); }

void bench::mark_game_thread() { onGameThread = true; }

void bench::trace_allocations(bool on) {
  static const bool wanted = std::getenv("MIRK_BENCH_TRACE_ALLOCATIONS") != nullptr;
  if (wanted) tracing.store(on, std::memory_order_relaxed);
}

extern "C" {

void* malloc(size_t size) {
  count();
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}

// A realloc that frees (size 0) or takes fresh memory (null) counts like any other call: each one
// is a trip into the allocator that a frame should not make.
void* realloc(void* p, size_t size) {
  count();
  return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  count();
  if (!power_of_two(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t size) {
  count();
  return __libc_memalign(static_cast<size_t>(getpagesize()), size);
}

}  // extern "C"
