// What opening the platform sets up for the whole process.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "libbrannock/testing.hpp"

// A long level's parsed file is hundreds of thousands of small blocks; freed, they must not wait
// in the allocator's fast lists to be gone over again when a large block is next asked for.
TEST(Platform, SmallBlocksFreedGoBackToTheHeapAtOnce) {
  brannock::Headless::start("Platform Test");
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(std::malloc(48));  // far more than a thread's cache keeps
  for (void* block : blocks) std::free(block);
  EXPECT_EQ(mallinfo2().fsmblks, 0u);
}
