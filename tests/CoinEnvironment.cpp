// Coin's type system must exist before any node is made; every headless test
// executable links this once, so no test or fixture initialises Coin itself.
// No display is used.

#include <Inventor/SoDB.h>
#include <gtest/gtest.h>

namespace {

class CoinEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SoDB::init(); }
};

[[maybe_unused]] ::testing::Environment *const coinEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoinEnvironment);

}  // namespace
