/*
 * Checks how a quality preset is picked from a numeric setting and a description of the device,
 * and which profile values and AI budget follow from it. The first test calls the pure mapping
 * from adapter name to preset; the others go through the manager's shared state, where a device
 * source and a setting source are installed and refresh() turns their answers into the current
 * preset. That state outlives a test, so the tests that install sources end by clearing them and
 * refreshing again.
 */
#include "game/quality/quality_manager.h"

#include <gtest/gtest.h>

#include "game/app_settings.h"
#include "game/quality/quality_apply.h"

using namespace velk;

// The model number is not simply compared by size: Mali-G510 expects LOW while Mali-G57 expects
// MEDIUM. For Adreno the expected step lies between 540 and 630.
TEST(QualityManager, AutomaticPresetFromTheAdapterName) {
    struct Case {
        bool mobile;
        const char* gpu;
        Preset expected;
    } cases[] = {
        {false, "llvmpipe (LLVM 15.0.6, 256 bits)", Preset::LOW},
        {true, "Adreno (TM) 610", Preset::LOW},
        {true, "Adreno (TM) 540", Preset::LOW},
        {true, "Adreno (TM) 630", Preset::MEDIUM},
        {true, "Adreno (TM) 7400", Preset::MEDIUM},  // no whole three-digit number
        {true, "Mali-G52 MC2", Preset::LOW},
        {true, "Mali-G510", Preset::LOW},
        {true, "Mali-G57 MC2", Preset::MEDIUM},
        {true, "Mali-400 MP", Preset::LOW},
        {true, "PowerVR Rogue GE8320", Preset::LOW},
        {true, "Some New GPU", Preset::MEDIUM},
        {false, "Intel(R) HD Graphics 620", Preset::MEDIUM},
        {false, "Intel(R) UHD Graphics 770", Preset::MEDIUM},
        {false, "Intel(R) Iris(R) Xe Graphics", Preset::HIGH},
        {false, "NVIDIA GeForce RTX 4070", Preset::HIGH},
        {false, "Microsoft Basic Render Driver", Preset::LOW},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QualityManager::auto_preset({c.mobile, c.gpu, ""}), c.expected) << c.gpu;
    }
}

TEST(QualityManager, SettingOverridesAndCurrentIsResolvedOnce) {
    const DeviceInfo soft{false, "llvmpipe", ""};
    const DeviceInfo discrete{false, "NVIDIA GeForce RTX 4070", ""};
    EXPECT_EQ(QualityManager::resolve(2, soft), Preset::MEDIUM);
    EXPECT_EQ(QualityManager::resolve(2, discrete), Preset::MEDIUM);
    EXPECT_EQ(QualityManager::resolve(0, discrete), Preset::HIGH);
    // 7 lies outside the settings 0 to 3 and is not clamped to 3, which would give HIGH; the
    // result matches what this adapter gets by itself.
    EXPECT_EQ(QualityManager::resolve(7, soft), Preset::LOW);

    int setting = 0;
    QualityManager::set_device_source([] { return DeviceInfo{false, "llvmpipe", ""}; });
    // Captures the local by reference, so later assignments are seen by the next refresh; the
    // source must be cleared before this test returns.
    QualityManager::set_setting_source([&] { return setting; });
    QualityManager::refresh();
    EXPECT_EQ(QualityManager::current(), Preset::LOW);
    const QualityProfile& low = QualityManager::profile();
    EXPECT_EQ(low.scale, 0.75);
    EXPECT_FALSE(low.shadows);
    EXPECT_FALSE(low.reflections);
    EXPECT_EQ(QualityManager::ai_budget_usec(), 2500);
    EXPECT_EQ(QualityManager::ai_candidate_scale(), 0.6);

    setting = 3;  // a changed setting takes effect only through refresh
    EXPECT_EQ(QualityManager::current(), Preset::LOW);
    QualityManager::refresh();
    EXPECT_EQ(QualityManager::current(), Preset::HIGH);
    const QualityProfile& high = QualityManager::profile();
    EXPECT_EQ(high.msaa, 2);
    EXPECT_FALSE(high.fxaa);
    EXPECT_EQ(high.shadow_size, 4096);
    EXPECT_EQ(high.shadow_splits, 4);
    EXPECT_EQ(high.shadow_dist, 5.0);
    EXPECT_TRUE(high.table_casts);
    EXPECT_EQ(QualityManager::ai_budget_usec(), 4000);
    // The current preset is HIGH, whose fxaa is false, so true here shows that the argument picks
    // a different profile.
    EXPECT_EQ(QualityManager::profile(1).fxaa, true);

    QualityManager::set_device_source(nullptr);
    QualityManager::set_setting_source(nullptr);
    QualityManager::refresh();
}

// The preset chosen in the settings reaches the presets through refresh; "0"
// falls back on the adapter.
TEST(QualityManager, FollowsTheQualitySetting) {
    QualityManager::set_device_source([] { return DeviceInfo{false, "NVIDIA GeForce RTX 4070", ""}; });
    QualityManager::follow_settings();
    // Neighbouring rows expect different presets, so a refresh that kept the old one would fail.
    // LOW and MEDIUM share the 2500 budget, so only the preset check tells them apart.
    const struct {
        int setting;
        Preset expected;
        int budget;
    } cases[] = {{1, Preset::LOW, 2500}, {3, Preset::HIGH, 4000}, {2, Preset::MEDIUM, 2500}, {0, Preset::HIGH, 4000}};
    for (const auto& c : cases) {
        AppSettings::set_value(AppSettings::QUALITY, AppSettings::Value(c.setting), false);
        QualityManager::refresh();
        EXPECT_EQ(QualityManager::current(), c.expected) << c.setting;
        EXPECT_EQ(QualityManager::ai_budget_usec(), c.budget) << c.setting;
    }
    QualityManager::set_device_source(nullptr);
    QualityManager::set_setting_source(nullptr);
    QualityManager::refresh();
}
