/*
 * Holds one gain code for all callers; checking before storing means current() reports only high
 * or low.
 */
#include "platform/loops/RxGain.h"

namespace {
long g_lRxGain = rxgain::high;
}

long rxgain::current()
{
    return g_lRxGain;
}

Status fSSLSetRxGain(long lGainCode, MrProt* /*pProt*/, SeqLim* /*pLim*/)
{
    if (lGainCode != rxgain::high && lGainCode != rxgain::low)
        return status::general;
    g_lRxGain = lGainCode;
    return status::ok;
}
