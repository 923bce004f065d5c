#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Common {

// The processor's instruction-set extensions, vendor and brand, read once when the library
// loads. Functions marked Intel or AMD are false on processors of any other vendor.
struct InstructionSet
{
    static std::string Vendor();
    // Empty when the processor has no brand text.
    static std::string Brand();

    static bool SSE3();
    static bool PCLMULQDQ();
    static bool MONITOR();
    static bool SSSE3();
    static bool FMA();
    static bool CMPXCHG16B();
    static bool SSE41();
    static bool SSE42();
    static bool MOVBE();
    static bool POPCNT();
    static bool AES();
    static bool XSAVE();
    static bool OSXSAVE();
    static bool AVX();
    static bool F16C();
    static bool RDRAND();

    static bool MSR();
    static bool CX8();
    static bool SEP();
    static bool CMOV();
    static bool CLFSH();
    static bool MMX();
    static bool FXSR();
    static bool SSE();
    static bool SSE2();

    static bool FSGSBASE();
    static bool BMI1();
    static bool HLE(); // Intel
    static bool AVX2();
    static bool BMI2();
    static bool ERMS();
    static bool INVPCID();
    static bool RTM(); // Intel
    static bool AVX512F();
    static bool RDSEED();
    static bool ADX();
    static bool AVX512PF();
    static bool AVX512ER();
    static bool AVX512CD();
    static bool SHA();

    static bool PREFETCHWT1();

    static bool LAHF();
    static bool LZCNT(); // Intel
    static bool ABM();   // AMD
    static bool SSE4a(); // AMD
    static bool XOP();   // AMD
    static bool TBM();   // AMD

    static bool SYSCALL();   // Intel
    static bool MMXEXT();    // AMD
    static bool RDTSCP();    // Intel
    static bool _3DNOWEXT(); // AMD
    static bool _3DNOW();    // AMD
};

namespace Private {

struct CpuidRegisters
{
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Runs the processor-identification instruction for a leaf and sub-leaf.
using CpuidSource = std::function<CpuidRegisters(std::uint32_t leaf, std::uint32_t subLeaf)>;

// Fills the process-wide record from the source, replacing what it held; the library's
// start-up runs it once with NativeCpuid.
void DetectInstructionSet(const CpuidSource& source);
// The processor's own answer; all zero where there is no such instruction.
CpuidRegisters NativeCpuid(std::uint32_t leaf, std::uint32_t subLeaf);
// The hypervisor-present bit of leaf 1.
bool HypervisorPresent();

} // namespace Private

} // namespace Common
