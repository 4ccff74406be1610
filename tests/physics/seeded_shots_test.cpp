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

// The names tie each row to a shot, so they must match the fixture's names character for
// character: a renamed shot fails the lookup even if its motion is unchanged. Of two rows with the
// same name std::map keeps only the first, so the map comes out smaller than the list of rows.
const std::map<std::string, std::uint64_t>& expected_digests() {
    // Built once, on the first call. The test takes find() and end() from separate calls, and
    // those iterators may be compared only because both come from this one map.
    static const std::map<std::string, std::uint64_t> digests{
        {"pool break 3 m/s 0 mm", 0x8a5ad6e2f6d80645ull},
        {"pool break 3 m/s 3 mm", 0x968c98d86486eee0ull},
        {"pool break 3 m/s 7 mm", 0xaaa51c2ab152a1acull},
        {"pool break 3 m/s 10 mm", 0xe5e7a4de4fb2ddacull},
        {"pool break 4.5 m/s 0 mm", 0xdf57e73915522f0cull},
        {"pool break 4.5 m/s 3 mm", 0xf439836b1c6415f2ull},
        {"pool break 4.5 m/s 7 mm", 0x7f29a5079be15a52ull},
        {"pool break 4.5 m/s 10 mm", 0x4a9b6b7c40abc8bfull},
        {"pool break 6 m/s 0 mm", 0x5d34dc38ee59c7dbull},
        {"pool break 6 m/s 3 mm", 0x437f2be131b98dd5ull},
        {"pool break 6 m/s 7 mm", 0xfeb8303654286dadull},
        {"pool break 6 m/s 10 mm", 0xcff4d552f28f6b48ull},
        {"pool break 7.5 m/s 0 mm", 0x17d5aeb69dcc8bfaull},
        {"pool break 7.5 m/s 3 mm", 0xdeb29c938d0c0a99ull},
        {"pool break 7.5 m/s 7 mm", 0x9969bcb8741a7c9eull},
        {"pool break 7.5 m/s 10 mm", 0xe111af824586d177ull},
        {"pool break 9 m/s 0 mm", 0xe4d5271d3909571bull},
        {"pool break 9 m/s 3 mm", 0x517fbfb6e51f514full},
        {"pool break 9 m/s 7 mm", 0x795c93eb44e18c83ull},
        {"pool break 9 m/s 10 mm", 0xc4c9b604964dc5afull},
        {"pool break 6 m/s frames", 0xbef27e6bee4dfb57ull},
        {"9-ball break 4 m/s 0 mm", 0x6db99a603514d5a8ull},
        {"9-ball break 4 m/s 5 mm", 0x29a192411c1141f6ull},
        {"9-ball break 7 m/s 0 mm", 0xb79154d18a3e5720ull},
        {"9-ball break 7 m/s 5 mm", 0xa9ff40b7a7a0ea6full},
        {"snooker break-off 3 m/s 0 mm", 0xff33008fd6ae7cdfull},
        {"snooker break-off 3 m/s 10 mm", 0x341d078883f4f3bbull},
        {"snooker break-off 5 m/s 0 mm", 0xdba71f8f0da11ed9ull},
        {"snooker break-off 5 m/s 10 mm", 0x9be5b4085bc324f4ull},
        {"snooker break-off 7 m/s 0 mm", 0x53d1a64758f5d3abull},
        {"snooker break-off 7 m/s 10 mm", 0x98a02bf952b2bd61ull},
        {"snooker break-off frames", 0x8a2e113d06cfcce8ull},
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
    // A shot picks its table by the numeric value of its enum, so the slots must follow that
    // order: pool at 0, snooker at 1, carom at 2.
    TableLayout tables[3];
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, tables[0]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::SNOOKER, tables[1]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::CAROM, tables[2]));
    // One simulator plays the whole list, so each run has to start from a state that owes nothing
    // to the shot before; otherwise the digests would depend on the order of the list.
    TableSim sim;
    const auto shots = fixtures::seeded_shots();
    // Catches a row whose shot is gone. The lookups below go from shot to row and would not notice
    // it.
    ASSERT_EQ(shots.size(), expected_digests().size());
    for (const fixtures::SeededShot& shot : shots) {
        fixtures::run_shot(shot, tables[static_cast<int>(shot.table)], sim);
        EXPECT_FALSE(sim.balls_moving()) << shot.name;
        const auto it = expected_digests().find(shot.name);
        ASSERT_NE(it, expected_digests().end()) << shot.name;
        // The ASSERT above must stop the test before end() is dereferenced; this EXPECT lets the
        // loop go on, so one run prints a ready table row for each shot that changed.
        EXPECT_EQ(fixtures::digest(sim), it->second)
            << "{\"" << shot.name << "\", 0x" << std::hex << fixtures::digest(sim) << "ull},";
    }
}
