// The sequence utilities around the loop: RF-spoiling bookkeeping, the receiver gain, the real-time control and the
// real-time slice position.

#include "platform/loops/RealTimeControl.h"
#include "platform/loops/RealTimeSlice.h"
#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SlicePos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double spoilStep = 50.0;
constexpr double spoilModulus = 360000.0;

// A caller's spoiling as the kernel callbacks do it: verify, then advance increment and phase.
struct SpoilingCaller
{
    double phase = 0.0;
    double increment = 0.0;
    double work[8] = {};

    double next(long slice)
    {
        EXPECT_TRUE(
            status::isSuccess(fSUVerifyRFSpoil(nullptr, nullptr, 1, slice, &phase, &increment, &work[0], &work[1],
                                               &work[2], &work[3], &work[4], &work[5], &work[6], &work[7])));
        increment += spoilStep;
        phase = std::fmod(phase + increment, spoilModulus);
        increment = std::fmod(increment, spoilModulus);
        return phase;
    }
};

// Every slice sees the quadratic series 50, 150, 300, ... of its own, however the slices interleave and whoever else
// calls the verifier in between.
TEST(RFSpoiling, EverySliceSeesItsOwnQuadraticSeries)
{
    // The verifier tells callers apart by the address of their phase: give each its own lasting one, as the kernels'
    // file-scope values are.
    constexpr long slices = 6;
    static SpoilingCaller kernel;
    static SpoilingCaller other;
    for (long n = 0; n < 4; ++n) {
        const double expected = spoilStep * static_cast<double>((n + 1) * (n + 2) / 2);
        for (long s = 0; s < slices; ++s) {
            EXPECT_DOUBLE_EQ(kernel.next(s), expected) << "slice " << s << " call " << n;
            other.next(slices - 1 - s);
        }
    }
    // One slice called repeatedly runs its series on without interference.
    static SpoilingCaller single;
    EXPECT_DOUBLE_EQ(single.next(0), 50.0);
    EXPECT_DOUBLE_EQ(single.next(0), 150.0);
    EXPECT_DOUBLE_EQ(single.next(0), 300.0);
}

// A host loads and unloads many sequences in its life: callers beyond the verifier's places still verify, each new one
// taking the place used longest ago, and starting its series afresh.
TEST(RFSpoiling, ServesMoreCallersThanItHasPlaces)
{
    constexpr int callers = 20;
    static SpoilingCaller many[callers];
    for (SpoilingCaller& caller : many) {
        EXPECT_DOUBLE_EQ(caller.next(0), 50.0);
        EXPECT_DOUBLE_EQ(caller.next(1), 50.0);
        EXPECT_DOUBLE_EQ(caller.next(0), 150.0);
    }
}

TEST(RFSpoiling, RefusesASliceOutsideThePositions)
{
    double phase = 0.0, increment = 0.0, w = 0.0;
    EXPECT_TRUE(status::isFailure(
        fSUVerifyRFSpoil(nullptr, nullptr, 0, maxSlicePositions, &phase, &increment, &w, &w, &w, &w, &w, &w, &w, &w)));
    EXPECT_TRUE(status::isFailure(
        fSUVerifyRFSpoil(nullptr, nullptr, 0, 0, nullptr, &increment, &w, &w, &w, &w, &w, &w, &w, &w)));
}

TEST(ReceiverGain, SucceedsWithThePlatformSuccessValue)
{
    MrProt prot;
    const long code = fSURxGainCode(&prot, nullptr, 10, 0);
    EXPECT_TRUE(code == rxgain::high || code == rxgain::low);
    EXPECT_EQ(fSSLSetRxGain(code, &prot, nullptr), status::ok);
    EXPECT_NE(fSSLSetRxGain(code, &prot, nullptr), status::okPrepared);
    EXPECT_EQ(rxgain::current(), code);
    EXPECT_TRUE(status::isFailure(fSSLSetRxGain(7, &prot, nullptr)));
    EXPECT_EQ(rxgain::current(), code);
    // Voxels of 2.3 x 2.3 x 5 mm hold more signal than the threshold of 10 mm^3 allows at high gain.
    EXPECT_EQ(code, rxgain::low);
}

TEST(SequenceString, IsExported)
{
    SeqExpo expo;
    EXPECT_TRUE(fSUSetSequenceString("tfl", nullptr, &expo));
    EXPECT_EQ(expo.getSequenceString(), "tfl");
    EXPECT_FALSE(fSUSetSequenceString(nullptr, nullptr, &expo));
}

// Matrix A of the real-time check: a doubly oblique orientation.
double matrixA[3][3] = {{0.22291, -0.811064, -0.54082}, {-0.924546, 0, -0.38107}, {0.309072, 0.584958, -0.749866}};

TEST(RealTimeSlice, TakesTheGivenOrientationAndTheProtocolsSlice)
{
    MrProt prot;
    prot.sliceGroup().position = {10.0, -5.0, 30.0};
    prot.sliceGroup().thickness = 6.0;
    GradientPeRoSlVec none;
    sRTSlice_Pos rt;
    ASSERT_TRUE(rt.prep(none, matrixA, &prot));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rt.getROTMatrix().dMat[r][c], matrixA[r][c], 1e-5) << r << c;
    EXPECT_DOUBLE_EQ(rt.getThickness(), 6.0);
    EXPECT_DOUBLE_EQ(rt.getPosition()[2], 30.0);
    sSLICE_POS plain;
    plain = rt;
    EXPECT_NEAR(plain.getROTMatrix().dMat[1][0], matrixA[1][0], 1e-5);

    double reflection[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    EXPECT_FALSE(rt.prep(none, reflection, &prot));
}

SEQData positionRecord(std::vector<double> values)
{
    SEQData data;
    data.setID("position");
    data.setValues(values.data(), values.size());
    return data;
}

TEST(RealTimeControl, InactiveAcceptsEverythingAndMovesNothing)
{
    RealTimeControl control;
    MrProt prot;
    sSLICE_POS slices[1];
    EXPECT_TRUE(control.prep(&prot, nullptr, nullptr, nullptr));
    SEQData bad = positionRecord({1.0});
    EXPECT_TRUE(control.receiveMouseData(&bad));
    EXPECT_TRUE(control.calcAndSetNewOrientation(&prot, nullptr, slices, nullptr));
    EXPECT_DOUBLE_EQ(slices[0].getPosition()[0], 0.0);
}

TEST(RealTimeControl, ActiveMovesTheFirstSliceToTheLastPosition)
{
    RealTimeControl control;
    control.setbRealTime(true);
    MrProt prot;
    sSLICE_POS slices[2];
    ASSERT_TRUE(control.prep(&prot, nullptr, nullptr, slices));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<double>& bad :
         {std::vector<double>{1, 2, 3}, {0, 0, 0, 0, 0, 0, 0}, {nan, 0, 0, 0, 0, 1, 0}}) {
        SEQData record = positionRecord(bad);
        EXPECT_FALSE(control.receiveMouseData(&record));
    }
    EXPECT_FALSE(control.hasNewPosition());
    SEQData record = positionRecord({5.0, 6.0, 7.0, 0.0, 0.0, 2.0, 90.0});
    ASSERT_TRUE(control.receiveMouseData(&record));
    ASSERT_TRUE(control.calcAndSetNewOrientation(&prot, nullptr, slices, nullptr));
    EXPECT_DOUBLE_EQ(slices[0].getPosition()[1], 6.0);
    EXPECT_DOUBLE_EQ(slices[0].getNormal()[2], 1.0);
    EXPECT_TRUE(control.isReadoutSwapped());
    EXPECT_DOUBLE_EQ(slices[1].getPosition()[1], 0.0);
    EXPECT_FALSE(control.hasNewPosition()) << "a position is applied once";
}

} // namespace
