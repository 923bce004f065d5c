/*
 * Asks a CPUID source once, keeps the answers in one process-wide record and serves feature
 * questions from it. DetectInstructionSet fills a local Record leaf by leaf and moves it into the
 * static one at the end; the public functions then test single bits or copy strings without
 * running the instruction again. Until detection has run, the strings are empty and the feature
 * tests false. No lock guards the record, so detection must not overlap with queries from other
 * threads.
 */
#include "Keel/InstructionSet.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Common {

namespace {

// Keeps a source that reports absurd leaf counts from filling memory.
constexpr std::uint32_t maxRecordedLeaves = 1024;
constexpr std::uint32_t extendedBase = 0x80000000u;

// The zero defaults double as the answer for a leaf the processor lacks: its bits all test false.
struct Record
{
    std::int32_t highestStandardLeaf = 0;
    // Signed, so an extended number turns negative: 0x80000008 is stored as -2147483640.
    std::int32_t highestExtendedLeaf = 0;
    std::string vendor;
    std::string brand;
    bool intel = false;
    bool amd = false;
    std::uint32_t leaf1Ecx = 0;
    std::uint32_t leaf1Edx = 0;
    std::uint32_t leaf7Ebx = 0;
    std::uint32_t leaf7Ecx = 0;
    std::uint32_t extendedEcx = 0;
    std::uint32_t extendedEdx = 0;
    // Entry i holds leaf i with sub-leaf 0; extendedLeaves counts from extendedBase instead.
    std::vector<Private::CpuidRegisters> standardLeaves;
    std::vector<Private::CpuidRegisters> extendedLeaves;
};

// A function-local static is built on first use, so start-up code in other translation units finds
// a constructed record.
Record& record()
{
    static Record instance;
    return instance;
}

// Adds the four bytes in memory order, which on little-endian x86 is lowest byte first: 0x756E6547
// becomes "Genu".
void appendBytes(std::string& text, std::uint32_t word)
{
    char bytes[sizeof(word)];
    std::memcpy(bytes, &word, sizeof(word));
    text.append(bytes, sizeof(word));
}

// Runs the leaves from first up to last; none when last is below first.
std::vector<Private::CpuidRegisters> runLeaves(const Private::CpuidSource& source, std::uint32_t first,
                                               std::uint32_t last)
{
    std::vector<Private::CpuidRegisters> leaves;
    // The 64-bit counter can step past 0xFFFFFFFF without wrapping to 0, so the comparison with
    // last holds up to the largest leaf number.
    for (std::uint64_t leaf = first; leaf <= last && leaves.size() < maxRecordedLeaves; ++leaf)
        leaves.push_back(source(static_cast<std::uint32_t>(leaf), 0));
    return leaves;
}

// Positions count from 0 at the lowest bit and must stay below 32: bit(0x208, 9) shifts the word
// down to 1 and is true.
bool bit(std::uint32_t word, int position)
{
    return (word >> position) & 1u;
}

// Needs the vendor flag as well, because a position may have another meaning, or none, on a
// different vendor's processor.
bool intelBit(std::uint32_t word, int position)
{
    return record().intel && bit(word, position);
}

bool amdBit(std::uint32_t word, int position)
{
    return record().amd && bit(word, position);
}

} // namespace

void Private::DetectInstructionSet(const CpuidSource& source)
{
    Record r;
    const CpuidRegisters leaf0 = source(0, 0);
    r.highestStandardLeaf = static_cast<std::int32_t>(leaf0.eax);
    // With the top bit set the number is negative, and no standard leaf is recorded.
    if (r.highestStandardLeaf >= 0)
        r.standardLeaves = runLeaves(source, 0, leaf0.eax);
    // The vendor text is spread over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel". An
    // all-zero answer gives twelve NUL characters, not an empty string.
    appendBytes(r.vendor, leaf0.ebx);
    appendBytes(r.vendor, leaf0.edx);
    appendBytes(r.vendor, leaf0.ecx);
    r.intel = r.vendor == "GenuineIntel";
    r.amd = !r.intel && r.vendor == "AuthenticAMD";
    // A leaf above the reported highest is not requested, since Intel processors answer such a
    // request with the data of another leaf.
    if (r.highestStandardLeaf >= 1)
    {
        const CpuidRegisters leaf1 = source(1, 0);
        r.leaf1Ecx = leaf1.ecx;
        r.leaf1Edx = leaf1.edx;
    }
    if (r.highestStandardLeaf >= 7)
    {
        const CpuidRegisters leaf7 = source(7, 0);
        r.leaf7Ebx = leaf7.ebx;
        r.leaf7Ecx = leaf7.ecx;
    }

    // A processor without extended leaves answers with a number below the base.
    const std::uint32_t highestExtended = source(extendedBase, 0).eax;
    r.highestExtendedLeaf = static_cast<std::int32_t>(highestExtended);
    r.extendedLeaves = runLeaves(source, extendedBase, highestExtended);
    // The comparison is unsigned: a highest leaf of 0x80000008 passes this test and the next,
    // while 0 fails both.
    if (highestExtended >= extendedBase + 1)
    {
        const CpuidRegisters extended = source(extendedBase + 1, 0);
        r.extendedEcx = extended.ecx;
        r.extendedEdx = extended.edx;
    }
    // The brand needs three leaves of 16 bytes, so a highest leaf of 0x80000003 leaves it empty.
    if (highestExtended >= extendedBase + 4)
    {
        std::string brand;
        for (std::uint32_t leaf = extendedBase + 2; leaf <= extendedBase + 4; ++leaf)
        {
            const CpuidRegisters registers = source(leaf, 0);
            for (const std::uint32_t word : {registers.eax, registers.ebx, registers.ecx, registers.edx})
                appendBytes(brand, word);
        }
        // Drops the NUL padding; without a NUL, find returns npos and substr keeps all 48 bytes.
        r.brand = brand.substr(0, brand.find('\0'));
    }
    // Assigned last, so a source that throws midway leaves the former record untouched.
    record() = std::move(r);
}

bool Private::HypervisorPresent()
{
    return bit(record().leaf1Ecx, 31);
}

std::string InstructionSet::Vendor() { return record().vendor; }
std::string InstructionSet::Brand() { return record().brand; }

bool InstructionSet::SSE3() { return bit(record().leaf1Ecx, 0); }
bool InstructionSet::PCLMULQDQ() { return bit(record().leaf1Ecx, 1); }
bool InstructionSet::MONITOR() { return bit(record().leaf1Ecx, 3); }
bool InstructionSet::SSSE3() { return bit(record().leaf1Ecx, 9); }
bool InstructionSet::FMA() { return bit(record().leaf1Ecx, 12); }
bool InstructionSet::CMPXCHG16B() { return bit(record().leaf1Ecx, 13); }
bool InstructionSet::SSE41() { return bit(record().leaf1Ecx, 19); }
bool InstructionSet::SSE42() { return bit(record().leaf1Ecx, 20); }
bool InstructionSet::MOVBE() { return bit(record().leaf1Ecx, 22); }
bool InstructionSet::POPCNT() { return bit(record().leaf1Ecx, 23); }
bool InstructionSet::AES() { return bit(record().leaf1Ecx, 25); }
bool InstructionSet::XSAVE() { return bit(record().leaf1Ecx, 26); }
bool InstructionSet::OSXSAVE() { return bit(record().leaf1Ecx, 27); }
bool InstructionSet::AVX() { return bit(record().leaf1Ecx, 28); }
bool InstructionSet::F16C() { return bit(record().leaf1Ecx, 29); }
bool InstructionSet::RDRAND() { return bit(record().leaf1Ecx, 30); }

bool InstructionSet::MSR() { return bit(record().leaf1Edx, 5); }
bool InstructionSet::CX8() { return bit(record().leaf1Edx, 8); }
bool InstructionSet::SEP() { return bit(record().leaf1Edx, 11); }
bool InstructionSet::CMOV() { return bit(record().leaf1Edx, 15); }
bool InstructionSet::CLFSH() { return bit(record().leaf1Edx, 19); }
bool InstructionSet::MMX() { return bit(record().leaf1Edx, 23); }
bool InstructionSet::FXSR() { return bit(record().leaf1Edx, 24); }
bool InstructionSet::SSE() { return bit(record().leaf1Edx, 25); }
bool InstructionSet::SSE2() { return bit(record().leaf1Edx, 26); }

bool InstructionSet::FSGSBASE() { return bit(record().leaf7Ebx, 0); }
bool InstructionSet::BMI1() { return bit(record().leaf7Ebx, 3); }
bool InstructionSet::HLE() { return intelBit(record().leaf7Ebx, 4); }
bool InstructionSet::AVX2() { return bit(record().leaf7Ebx, 5); }
bool InstructionSet::BMI2() { return bit(record().leaf7Ebx, 8); }
bool InstructionSet::ERMS() { return bit(record().leaf7Ebx, 9); }
bool InstructionSet::INVPCID() { return bit(record().leaf7Ebx, 10); }
bool InstructionSet::RTM() { return intelBit(record().leaf7Ebx, 11); }
bool InstructionSet::AVX512F() { return bit(record().leaf7Ebx, 16); }
bool InstructionSet::RDSEED() { return bit(record().leaf7Ebx, 18); }
bool InstructionSet::ADX() { return bit(record().leaf7Ebx, 19); }
bool InstructionSet::AVX512PF() { return bit(record().leaf7Ebx, 26); }
bool InstructionSet::AVX512ER() { return bit(record().leaf7Ebx, 27); }
bool InstructionSet::AVX512CD() { return bit(record().leaf7Ebx, 28); }
bool InstructionSet::SHA() { return bit(record().leaf7Ebx, 29); }

bool InstructionSet::PREFETCHWT1() { return bit(record().leaf7Ecx, 0); }

bool InstructionSet::LAHF() { return bit(record().extendedEcx, 0); }
// Shares bit 5 with ABM: the vendor decides which of the two can be true, and both are false for
// other vendors.
bool InstructionSet::LZCNT() { return intelBit(record().extendedEcx, 5); }
bool InstructionSet::ABM() { return amdBit(record().extendedEcx, 5); }
bool InstructionSet::SSE4a() { return amdBit(record().extendedEcx, 6); }
bool InstructionSet::XOP() { return amdBit(record().extendedEcx, 11); }
bool InstructionSet::TBM() { return amdBit(record().extendedEcx, 21); }

bool InstructionSet::SYSCALL() { return intelBit(record().extendedEdx, 11); }
bool InstructionSet::MMXEXT() { return amdBit(record().extendedEdx, 22); }
bool InstructionSet::RDTSCP() { return intelBit(record().extendedEdx, 27); }
bool InstructionSet::_3DNOWEXT() { return amdBit(record().extendedEdx, 30); }
bool InstructionSet::_3DNOW() { return amdBit(record().extendedEdx, 31); }

} // namespace Common
