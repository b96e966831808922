/*
 * Prints the gradients, readouts and RF pulses of the first block that a two-contrast kernel
 * plays, for reading by eye; it asserts nothing. The settings come before prepare(), and play()
 * before the printing, which reads the recorded block.
 */
#include "tests/kernel/KernelFixture.h"
#include <gtest/gtest.h>
#include <iostream>
TEST(Print, Dump) {
    kernel_test::KernelSetup setup;
    setup.prot.contrasts = 2;
    setup.prot.te()[0] = 5000;
    setup.prot.te()[1] = 12000;
    setup.prot.rxSpec().dwellTime_ns[1] = kernel_test::dwell_ns / 2;
    setup.kernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Rewinder);
    setup.lim.setDebugMaskRegistry(0x8002F);
    setup.prepare();
    setup.play({64});
    for (auto& g : setup.blocks()[0].gradients) std::cout << g.id << " " << int(g.axis) << " start " << g.start << " up " << g.rampUp << " dur " << g.duration << " down " << g.rampDown << " amp " << g.amplitude << "\n";
    for (auto& a : setup.blocks()[0].readouts) std::cout << "ADC start " << a.start << " cols " << a.columns << " dwell " << a.dwell_ns << "\n";
    for (auto& a : setup.blocks()[0].rfPulses) std::cout << "RF start " << a.start << " centre " << a.centre << "\n";
}
