// Every heap allocation in the benchmark process passes through here and is counted, so a figure
// can tell how many a stretch of frames made. The C allocator itself is taken over, not only
// operator new: SDL, the mixer, the speech library and our own C calls allocate with malloc, and
// operator new ends in malloc too, so each allocation is counted once whoever makes it, on any
// thread.
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Where the allocations of a frame came from. Their call stacks are kept in room made before the
// program starts (keeping one asks for no memory) and written out once the frame is over, and only
// when the frame is counted: a frame left out of a figure (a message box ran in it) does not
// mislead. The symbol names are the executable's and its libraries', as the loader knows them.
constexpr int traceDepth = 24;
constexpr size_t traceRoom = 4096;
struct TracedStack {
  void* frames[traceDepth];
  std::atomic<int> depth{0};  // 0 until the stack is written in full
};
TracedStack tracedStacks[traceRoom];
std::atomic<size_t> tracedCount{0};

// Kept out of line, so the first frame of a stack is the allocator that was called.
[[gnu::noinline]] void trace() {
  if (insideTrace) return;
  insideTrace = true;
  const size_t slot = tracedCount.fetch_add(1, std::memory_order_relaxed);
  if (slot < traceRoom) {
    TracedStack& stack = tracedStacks[slot];
    stack.depth.store(backtrace(stack.frames, traceDepth), std::memory_order_release);
  }
  insideTrace = false;
}

void write_text(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

void print_traced() {
  const size_t count = tracedCount.load(std::memory_order_relaxed);
  for (size_t i = 0; i < std::min(count, traceRoom); ++i) {
    const int depth = tracedStacks[i].depth.load(std::memory_order_acquire);
    write_text("---- allocation\n");
    if (depth > 1) backtrace_symbols_fd(tracedStacks[i].frames + 1, depth - 1, STDERR_FILENO);
  }
  if (count > traceRoom) write_text("---- more allocations in this frame than the trace has room for\n");
}

void forget_traced() {
  const size_t count = std::min(tracedCount.load(std::memory_order_relaxed), traceRoom);
  for (size_t i = 0; i < count; ++i) tracedStacks[i].depth.store(0, std::memory_order_relaxed);
  tracedCount.store(0, std::memory_order_relaxed);
}

void count() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (!onGameThread) elsewhere.fetch_add(1, std::memory_order_relaxed);
  if (tracing.load(std::memory_order_relaxed)) trace();
}

bool tracing_wanted() {
  static const bool wanted = std::getenv("MIRK_BENCH_TRACE_ALLOCATIONS") != nullptr;
  return wanted;
}

bool power_of_two(size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}  // namespace

uint64_t bench::allocation_count() { return allocations.load(std::memory_order_relaxed); }

uint64_t bench::allocations_off_game_thread() { return elsewhere.load(std::memory_order_relaxed); }

void bench::mark_game_thread() { onGameThread = true; }

void bench::trace_allocations(bool on) {
  if (!tracing_wanted()) return;
  tracing.store(on, std::memory_order_relaxed);
  if (on) return;
  print_traced();
  forget_traced();
}

void bench::drop_traced_allocations() {
  if (!tracing_wanted()) return;
  tracing.store(false, std::memory_order_relaxed);
  forget_traced();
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
