// The simulation is deterministic to the bit: a change meant to make it
// faster must leave every seeded shot exactly as it was. A change of the
// physics itself updates the table (the failure prints the new digests).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "fixtures/physics/table_shots.h"

using namespace velk;

namespace {

const std::map<std::string, std::uint64_t>& expected_digests() {
    static const std::map<std::string, std::uint64_t> digests{
        {"pool break 3 m/s 0 mm", 0x667071eeb4116167ull},
        {"pool break 3 m/s 3 mm", 0x2f417b6991c5bf51ull},
        {"pool break 3 m/s 7 mm", 0xdf29804ff2eefad2ull},
        {"pool break 3 m/s 10 mm", 0xf60eea98b59b0143ull},
        {"pool break 4.5 m/s 0 mm", 0xc5e6dbadf5232e6dull},
        {"pool break 4.5 m/s 3 mm", 0x6a88a84a557a4dadull},
        {"pool break 4.5 m/s 7 mm", 0xa92d4b020bdc5692ull},
        {"pool break 4.5 m/s 10 mm", 0x82bffbcdc8f34dadull},
        {"pool break 6 m/s 0 mm", 0xe13153473a80ee4full},
        {"pool break 6 m/s 3 mm", 0x5627365cdcfe32e1ull},
        {"pool break 6 m/s 7 mm", 0xa6dd48f52ebc270eull},
        {"pool break 6 m/s 10 mm", 0xc1e423351fcf6e35ull},
        {"pool break 7.5 m/s 0 mm", 0xe00e15df04c4791aull},
        {"pool break 7.5 m/s 3 mm", 0xf68c7fd53a54673eull},
        {"pool break 7.5 m/s 7 mm", 0xe6d366b9694ca9b0ull},
        {"pool break 7.5 m/s 10 mm", 0x44aaa997f4ce38fbull},
        {"pool break 9 m/s 0 mm", 0xe4d5271d3909571bull},
        {"pool break 9 m/s 3 mm", 0xe7ebbec960c60b4ull},
        {"pool break 9 m/s 7 mm", 0xe2c1c419d52dbb7dull},
        {"pool break 9 m/s 10 mm", 0x6d90d753fac87902ull},
        {"pool break 6 m/s frames", 0x59147e324e295554ull},
        {"9-ball break 4 m/s 0 mm", 0x6db99a603514d5a8ull},
        {"9-ball break 4 m/s 5 mm", 0x29a192411c1141f6ull},
        {"9-ball break 7 m/s 0 mm", 0xb79154d18a3e5720ull},
        {"9-ball break 7 m/s 5 mm", 0xa9ff40b7a7a0ea6full},
        {"snooker break-off 3 m/s 0 mm", 0x3c32c2c6ac752811ull},
        {"snooker break-off 3 m/s 10 mm", 0x3668acd64ce21477ull},
        {"snooker break-off 5 m/s 0 mm", 0x7329a36865b289adull},
        {"snooker break-off 5 m/s 10 mm", 0xa98aea768f48f6c4ull},
        {"snooker break-off 7 m/s 0 mm", 0xa1931dd86b6b6340ull},
        {"snooker break-off 7 m/s 10 mm", 0x2f41afcfe268ba8eull},
        {"snooker break-off frames", 0x7f56ba9c33ba2762ull},
        {"three-cushion round the table", 0x94b730d816a7fc19ull},
        {"carom stroke 1", 0xa34adb7722b69c26ull},
        {"carom stroke 2", 0x9673d1b99ef3dfc7ull},
        {"carom stroke 3", 0x129a4fe6b6cdb41dull},
        {"carom stroke 4", 0xb4042d33ebf03577ull},
        {"carom stroke 5", 0x3657b6f57b98f2d4ull},
        {"carom stroke 6", 0x826bd210bb84813bull},
        {"strewn pool 11", 0xdcd3a5705714742aull},
        {"strewn pool 12", 0x4180068f1609ce01ull},
        {"strewn pool 13", 0xc801b2bc98abceb3ull},
        {"strewn pool 14", 0x8e57bcc6b3fbd7bcull},
        {"strewn pool 15", 0xb150617fdcbf8b1dull},
        {"strewn pool 16", 0xc706357e61c1bd28ull},
        {"strewn pool 17", 0x25644c56dac800b8ull},
        {"strewn pool 18", 0xe179e5bbfd69f1a9ull},
    };
    return digests;
}

}  // namespace

TEST(SeededShots, PlayExactlyAsBefore) {
    TableLayout tables[3];
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, tables[0]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::SNOOKER, tables[1]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::CAROM, tables[2]));
    TableSim sim;
    const auto shots = fixtures::seeded_shots();
    ASSERT_EQ(shots.size(), expected_digests().size());
    for (const fixtures::SeededShot& shot : shots) {
        fixtures::run_shot(shot, tables[static_cast<int>(shot.table)], sim);
        EXPECT_FALSE(sim.balls_moving()) << shot.name;
        const auto it = expected_digests().find(shot.name);
        ASSERT_NE(it, expected_digests().end()) << shot.name;
        EXPECT_EQ(fixtures::digest(sim), it->second)
            << "{\"" << shot.name << "\", 0x" << std::hex << fixtures::digest(sim) << "ull},";
    }
}
