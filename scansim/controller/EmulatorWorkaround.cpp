#include "scansim/controller/EmulatorWorkaround.h"

// The C library's sine, cosine and arc tangent save and set the rounding mode with the floating-point instruction
// "move from FPSCR and control rounding" (mffscrn). Processors before that instruction was defined decode it as the
// plain "move from FPSCR" (mffs), and the library then sets the rounding mode itself; the user-mode emulator's 32-bit
// processors refuse it instead. The controller program therefore does what those processors do: on an illegal
// instruction of the mffs family it stores the FPSCR into the target register and goes on with the next instruction.
// Any other illegal instruction still ends the program.

#if defined(__powerpc__) && !defined(__powerpc64__)

#include <csignal>
#include <cstdint>
#include <ucontext.h>

namespace scansim {
namespace {

constexpr std::uint32_t primaryOpcodeShift = 26;
constexpr std::uint32_t floatingPointOpcode = 63;
constexpr std::uint32_t extendedOpcodeShift = 1;
constexpr std::uint32_t extendedOpcodeMask = 0x3FF;
constexpr std::uint32_t moveFromFpscrFamily = 583; // mffs, mffsce, mffscrn, mffscrni, mffsl, ...
constexpr std::uint32_t targetRegisterShift = 21;
constexpr std::uint32_t registerMask = 31;
constexpr unsigned long instructionLength = 4;

bool isMoveFromFpscr(std::uint32_t instruction)
{
    return (instruction >> primaryOpcodeShift) == floatingPointOpcode &&
           ((instruction >> extendedOpcodeShift) & extendedOpcodeMask) == moveFromFpscrFamily;
}

void onIllegalInstruction(int signal, siginfo_t* info, void* context)
{
    mcontext_t* machine = static_cast<ucontext_t*>(context)->uc_mcontext.uc_regs;
    const std::uint32_t instruction = *static_cast<const std::uint32_t*>(info->si_addr);
    if (!isMoveFromFpscr(instruction)) {
        std::signal(signal, SIG_DFL);
        return; // the instruction runs again and ends the program
    }
    const std::uint32_t target = (instruction >> targetRegisterShift) & registerMask;
    machine->fpregs.fpregs[target] = machine->fpregs.fpscr;
    machine->gregs[PT_NIP] += instructionLength;
}

} // namespace

void installEmulatorWorkaround()
{
    struct sigaction action = {};
    action.sa_sigaction = onIllegalInstruction;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGILL, &action, nullptr);
}

} // namespace scansim

#else

namespace scansim {

void installEmulatorWorkaround() {}

} // namespace scansim

#endif
