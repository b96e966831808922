/*
 * Gives each evaluation-info flag a text name and lets callers reach the header's free parameters
 * by index without leaving the array.
 */
#include "platform/events/MdhProxy.h"

const MdhFlagName mdhFlagNames[] = {
    {MDH_ONLINE, "ONLINE"},
    {MDH_LASTSCANINCONCAT, "LASTSCANINCONCAT"},
    {MDH_LASTSCANINMEAS, "LASTSCANINMEAS"},
    {MDH_SWAPPED, "SWAPPED"},
    {MDH_POSTSHAREDLINE, "POSTSHAREDLINE"},
    {MDH_PHASCOR, "PHASCOR"},
    {MDH_PATREFSCAN, "PATREFSCAN"},
    {MDH_PATREFANDIMASCAN, "PATREFANDIMASCAN"},
    {MDH_REFLECT, "REFLECT"},
    {MDH_PHASEFFT, "PHASEFFT"},
    {MDH_D3FFT, "D3FFT"},
    {MDH_FIRSTSCANINSLICE, "FIRSTSCANINSLICE"},
    {MDH_LASTSCANINSLICE, "LASTSCANINSLICE"},
    {MDH_LASTMEASUREDLINE, "LASTMEASUREDLINE"},
    {MDH_SHARENOW, "SHARENOW"},
    {MDH_2NDHADAMARPULSE, "2NDHADAMARPULSE"},
    {MDH_REFPHASESTABSCAN, "REFPHASESTABSCAN"},
    {MDH_PHASESTABSCAN, "PHASESTABSCAN"},
    {MDH_LASTPHASE, "LASTPHASE"},
    {MDH_ENDOFMEAS, "ENDOFMEAS"},
    {MDH_REPEATTHISHEARTBEAT, "REPEATTHISHEARTBEAT"},
    {MDH_REPEATPREVHEARTBEAT, "REPEATPREVHEARTBEAT"},
    {MDH_ABORTSCANNOW, "ABORTSCANNOW"},
    {MDH_LASTHEARTBEAT, "LASTHEARTBEAT"},
    {MDH_DUMMYSCAN, "DUMMYSCAN"},
    {MDH_ARRDETDISABLED, "ARRDETDISABLED"},
};
// Counted here because the header declares the table without a bound, so sizeof cannot work for
// its users. A new row is counted by itself.
const int mdhFlagNameCount = static_cast<int>(sizeof(mdhFlagNames) / sizeof(mdhFlagNames[0]));

bool MdhProxy::setFreeParameterByIndex(unsigned short index, unsigned short value)
{
    // The index is unsigned, so one upper check suffices: 0 to 3 pass, while 4 would write into
    // the header fields behind the array.
    if (index >= mdhFreeParameters)
        return false;
    m_aushFreePara[index] = value;
    return true;
}

unsigned short MdhProxy::getFreeParameterByIndex(unsigned short index) const
{
    // A bad index reads as 0, the same as a parameter that was not set.
    return index < mdhFreeParameters ? m_aushFreePara[index] : 0;
}
