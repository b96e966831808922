#pragma once

namespace scansim {

// Makes the PowerPC controller program run under qemu-ppc; does nothing on other targets. Installed before the
// sequence's static objects are built, since they may already call the math library.
void installEmulatorWorkaround();

} // namespace scansim
