#pragma once
// The preparation's steps of retrospective gating after the shared exports: the measurement time counted in
// heartbeats of the measured mean RR interval with the card's RR window, the reconstruction program, and the readouts
// that a heartbeat brings.

#include "platform/system/Status.h"

namespace gradient_echo {
struct Preparation;
}

// Retro gating replaces the loop's time and energy with those of the heartbeats; the reference scans follow the
// segments.
Status exportHeartbeatTime(gradient_echo::Preparation& p);
// The program for the data rate of one kernel call: all segments of a 2D call, one kernel per respiratory trigger; a
// 3D slab is transformed partitions inner, and a breast coil also takes the lines-inner program.
Status chooseReconstruction(gradient_echo::Preparation& p);
// Retro gating reconstructs the cine images with its own program; without it the program's retro parameter is clear.
Status setRetroReconstruction(gradient_echo::Preparation& p);
// The breath-holds and the readouts that count for the measurement time.
Status exportReadoutsPerBeat(gradient_echo::Preparation& p);
