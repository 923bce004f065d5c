// The processor-identification instruction where the processor has it (x86-64).
#include "Keel/InstructionSet.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Common::Private {

CpuidRegisters NativeCpuid(std::uint32_t leaf, std::uint32_t subLeaf)
{
    CpuidRegisters registers;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, subLeaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
#else
    (void)leaf;
    (void)subLeaf;
#endif
    return registers;
}

} // namespace Common::Private
