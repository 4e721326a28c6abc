#include <gtest/gtest.h>

// Weak, so that a shared main another test folder of this executable brings
// takes precedence instead of clashing.
__attribute__((weak)) int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
