// The platform feature query.
#include "engine/platform/device.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// Vector equality makes the order count: the platform's own name comes first, then mobile or pc.
TEST(Device, FeaturesByPlatform) {
    using F = std::vector<std::string>;
    EXPECT_EQ(device::features_of("Android"), (F{"android", "mobile"}));
    EXPECT_EQ(device::features_of("iOS"), (F{"ios", "mobile"}));
    EXPECT_EQ(device::features_of("Linux"), (F{"linux", "pc"}));
    EXPECT_EQ(device::features_of("Windows"), (F{"windows", "pc"}));
    EXPECT_EQ(device::features_of("Mac OS X"), (F{"macos", "pc"}));
    // An unknown platform name gets no feature of its own, only pc.
    EXPECT_EQ(device::features_of("Haiku"), (F{"pc"}));
    // This machine.
    EXPECT_EQ(device::has_feature("mobile"), device::is_mobile());
    // Two queries are compared with each other, not with constants, so the test holds on whichever
    // platform runs it.
    EXPECT_EQ(device::has_feature("android"), device::is_android());
    EXPECT_EQ(device::has_feature("ios"), device::is_ios());
    EXPECT_FALSE(device::has_feature(""));
}

}  // namespace
}  // namespace velk
