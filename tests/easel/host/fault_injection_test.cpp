/*
 * Checks FaultInjectingHost wrapped around an EaselHost over the sample document. failCall fails
 * one numbered call of an operation, counted from when the fault is set. failFrom fails every call
 * from a number on until clearFaults. hostOpName gives each operation a name.
 */
#include "fault_injecting_host.h"

#include <gtest/gtest.h>

#include <cstring>

#include "easel_host.h"
#include "fixture.h"

namespace easel {
namespace {

using namespace plugin::host;

// failCall(GetArtType, 2, 5) lets the next call through and fails the one after with 5. calls()
// still counts all four calls, including the one before the fault.
TEST(FaultInjection, FailsExactlyTheChosenCallAndPassesTheRest) {
    fixture::Sample s;
    EaselHost easel;
    easel.setDocument(&s.doc);
    FaultInjectingHost host(easel);
    ArtType type;
    const ArtHandle a = EaselHost::handleOf(s.a);
    ASSERT_EQ(host.getArtType(a, &type), 0);  // before the fault: not counted towards it
    host.failCall(HostOp::GetArtType, 2, 5);
    EXPECT_EQ(host.getArtType(a, &type), 0);
    type = ArtType::Unknown;
    EXPECT_EQ(host.getArtType(a, &type), 5);
    EXPECT_EQ(type, ArtType::Unknown) << "a failed call does not reach the inner host";
    EXPECT_EQ(host.getArtType(a, &type), 0);
    EXPECT_EQ(type, ArtType::Path);
    EXPECT_EQ(host.calls(HostOp::GetArtType), 4);
    EXPECT_EQ(host.failures(), (std::vector<HostOp>{HostOp::GetArtType}));

    // With failFrom at 1, every call fails from the first on. Once the faults are cleared, the
    // inner host answers with the sample's two layers.
    int32_t n = 0;
    host.failFrom(HostOp::CountLayers, 1, -7);
    EXPECT_EQ(host.countLayers(&n), -7);
    EXPECT_EQ(host.countLayers(&n), -7);
    host.clearFaults();
    EXPECT_EQ(host.countLayers(&n), 0);
    EXPECT_EQ(n, 2);
}

TEST(FaultInjection, NamesEveryOperation) {
    EXPECT_STREQ(hostOpName(HostOp::AddMenuItem), "addMenuItem");
    EXPECT_STREQ(hostOpName(HostOp::MakeEnvelopeFromSelection), "makeEnvelopeFromSelection");
    EXPECT_STREQ(hostOpName(HostOp::ServiceRepaints), "serviceRepaints");
    // Walks every value below kHostOpCount, so no operation may be left with a short or empty
    // name.
    for (size_t i = 0; i < kHostOpCount; ++i)
        EXPECT_GT(std::strlen(hostOpName(static_cast<HostOp>(i))), 3u);
}

}  // namespace
}  // namespace easel
