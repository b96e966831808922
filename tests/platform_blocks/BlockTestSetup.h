#pragma once
// A protocol, limits and exports for one block test, a transverse slice at the isocentre, and a recorder whose times
// count from the start of the test's first block.

#include "Recorder.h"

#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/ScannerConfig.h"

#include <gtest/gtest.h>

class BlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentScanner(*findScannerPreset("3t"));
        events::resetRun();
        prot.sliceGroup().thickness = 5.0;
        recorder.restart(sRT.getTime_us());
    }
    void TearDown() override { setCurrentScanner(*findScannerPreset("3t")); }

    // The slice at the isocentre, transverse.
    sSLICE_POS& slice()
    {
        Slice geometry;
        geometry.thickness = prot.sliceGroup().thickness;
        m_slice.prep(&prot, &lim, geometry, 0);
        return m_slice;
    }

    // Plays what `insert` puts into one open event block.
    template <class Insert> Status playBlock(Insert insert)
    {
        fRTEBInit(&slice().getROTMatrix());
        insert();
        return fRTEBFinish();
    }

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    Recorder recorder;

private:
    sSLICE_POS m_slice;
};
