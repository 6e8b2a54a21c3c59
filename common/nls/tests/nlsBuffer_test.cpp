// The message buffers own their memory.
#include <gtest/gtest.h>

#include <type_traits>

#include "common/nls/nlsBuffer.h"

namespace {

template <typename Buffer>
void expectNoCopy(const char *name) {
    EXPECT_FALSE(std::is_copy_constructible<Buffer>::value) << name;
    EXPECT_FALSE(std::is_copy_assignable<Buffer>::value) << name;
}

TEST(BufferOwnership, CopyingIsNotPossible) {
    // A copy would share the memory and free it twice.
    expectNoCopy<nlsCharBuffer>("nlsCharBuffer");
    expectNoCopy<nlsWcharBuffer>("nlsWcharBuffer");
}

}  // namespace
