#pragma once
// Interactive real-time control: the operator moves the slice while the measurement runs. An inactive control prepares
// every protocol, accepts every feedback record and moves nothing.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class sSLICE_POS;
class sREADOUT;
class SEQData;

// A gradient direction in the logical frame (phase, read, slice).
struct GradientPeRoSlVec
{
    double dPE = 0.0;
    double dRO = 0.0;
    double dSL = 0.0;
};

class RealTimeControl
{
public:
    RealTimeControl() = default;

    void setbRealTime(bool b) { m_bRealTime = b; }
    bool isRealTime() const { return m_bRealTime; }

    bool init(SeqLim* pLim);
    // Checks that the prepared slices suit interactive control: one slice when active.
    bool prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos);
    // A position record from the operator's device: stored for the next image; false for a record that is no position.
    bool receiveMouseData(SEQData* pData);
    // Moves the first slice to the last stored position (between two images).
    bool calcAndSetNewOrientation(MrProt* pProt, SeqLim* pLim, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool isReadoutSwapped() const { return m_bSwapped; }
    bool hasNewPosition() const { return m_bNewPosition; }

    // The interaction mode of the control's device, a stored setting; 3 and above let the slice turn freely.
    int m_iInteractionMode = 0;

private:
    bool m_bRealTime = false;
    bool m_bSwapped = false;
    bool m_bNewPosition = false;
    double m_adPosition[3] = {0.0, 0.0, 0.0}; // sagittal, coronal, transverse, mm
    double m_adNormal[3] = {0.0, 0.0, 1.0};
    double m_dInPlaneRotation = 0.0; // degrees
};
