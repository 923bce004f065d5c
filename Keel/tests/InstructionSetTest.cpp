/*
 * Checks how processor features are derived from the registers of the CPUID instruction. A fake
 * processor answers the queries in place of the real one, detection runs on it, and the static
 * queries of InstructionSet are compared with a table that gives the register word, bit and vendor
 * of each feature. Detection fills one record shared by the whole process, so a test must call
 * detect before it asks, and the fixture puts the real processor back afterwards.
 */
#include "Keel/InstructionSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace instruction_set_test_file {

namespace {

using Common::InstructionSet;
using Common::Private::CpuidRegisters;

// Names the register words that hold feature bits. The values index FakeProcessor::words, so that
// array must grow when a word is added here.
enum Word
{
    Leaf1Ecx,
    Leaf1Edx,
    Leaf7Ebx,
    Leaf7Ecx,
    ExtendedEcx,
    ExtendedEdx
};

// Tells which vendor a feature bit counts for; for other vendors the query has to answer false
// even when the bit is set.
enum Gate
{
    AnyVendor,
    IntelOnly,
    AmdOnly
};

// One row of the expectation table: the query to call and the one place its answer may come from.
struct Feature
{
    const char* name;
    bool (*query)();
    Word word;
    int bit;
    Gate gate;
};

// A word and bit may appear twice if the gates differ: LZCNT and ABM both read bit 5 of
// ExtendedEcx, one for Intel and one for AMD. A feature that is missing here is not checked by the
// tests that loop over the table.
const Feature features[] = {
    {"SSE3", &InstructionSet::SSE3, Leaf1Ecx, 0, AnyVendor},
    {"PCLMULQDQ", &InstructionSet::PCLMULQDQ, Leaf1Ecx, 1, AnyVendor},
    {"MONITOR", &InstructionSet::MONITOR, Leaf1Ecx, 3, AnyVendor},
    {"SSSE3", &InstructionSet::SSSE3, Leaf1Ecx, 9, AnyVendor},
    {"FMA", &InstructionSet::FMA, Leaf1Ecx, 12, AnyVendor},
    {"CMPXCHG16B", &InstructionSet::CMPXCHG16B, Leaf1Ecx, 13, AnyVendor},
    {"SSE41", &InstructionSet::SSE41, Leaf1Ecx, 19, AnyVendor},
    {"SSE42", &InstructionSet::SSE42, Leaf1Ecx, 20, AnyVendor},
    {"MOVBE", &InstructionSet::MOVBE, Leaf1Ecx, 22, AnyVendor},
    {"POPCNT", &InstructionSet::POPCNT, Leaf1Ecx, 23, AnyVendor},
    {"AES", &InstructionSet::AES, Leaf1Ecx, 25, AnyVendor},
    {"XSAVE", &InstructionSet::XSAVE, Leaf1Ecx, 26, AnyVendor},
    {"OSXSAVE", &InstructionSet::OSXSAVE, Leaf1Ecx, 27, AnyVendor},
    {"AVX", &InstructionSet::AVX, Leaf1Ecx, 28, AnyVendor},
    {"F16C", &InstructionSet::F16C, Leaf1Ecx, 29, AnyVendor},
    {"RDRAND", &InstructionSet::RDRAND, Leaf1Ecx, 30, AnyVendor},
    {"MSR", &InstructionSet::MSR, Leaf1Edx, 5, AnyVendor},
    {"CX8", &InstructionSet::CX8, Leaf1Edx, 8, AnyVendor},
    {"SEP", &InstructionSet::SEP, Leaf1Edx, 11, AnyVendor},
    {"CMOV", &InstructionSet::CMOV, Leaf1Edx, 15, AnyVendor},
    {"CLFSH", &InstructionSet::CLFSH, Leaf1Edx, 19, AnyVendor},
    {"MMX", &InstructionSet::MMX, Leaf1Edx, 23, AnyVendor},
    {"FXSR", &InstructionSet::FXSR, Leaf1Edx, 24, AnyVendor},
    {"SSE", &InstructionSet::SSE, Leaf1Edx, 25, AnyVendor},
    {"SSE2", &InstructionSet::SSE2, Leaf1Edx, 26, AnyVendor},
    {"FSGSBASE", &InstructionSet::FSGSBASE, Leaf7Ebx, 0, AnyVendor},
    {"BMI1", &InstructionSet::BMI1, Leaf7Ebx, 3, AnyVendor},
    {"HLE", &InstructionSet::HLE, Leaf7Ebx, 4, IntelOnly},
    {"AVX2", &InstructionSet::AVX2, Leaf7Ebx, 5, AnyVendor},
    {"BMI2", &InstructionSet::BMI2, Leaf7Ebx, 8, AnyVendor},
    {"ERMS", &InstructionSet::ERMS, Leaf7Ebx, 9, AnyVendor},
    {"INVPCID", &InstructionSet::INVPCID, Leaf7Ebx, 10, AnyVendor},
    {"RTM", &InstructionSet::RTM, Leaf7Ebx, 11, IntelOnly},
    {"AVX512F", &InstructionSet::AVX512F, Leaf7Ebx, 16, AnyVendor},
    {"RDSEED", &InstructionSet::RDSEED, Leaf7Ebx, 18, AnyVendor},
    {"ADX", &InstructionSet::ADX, Leaf7Ebx, 19, AnyVendor},
    {"AVX512PF", &InstructionSet::AVX512PF, Leaf7Ebx, 26, AnyVendor},
    {"AVX512ER", &InstructionSet::AVX512ER, Leaf7Ebx, 27, AnyVendor},
    {"AVX512CD", &InstructionSet::AVX512CD, Leaf7Ebx, 28, AnyVendor},
    {"SHA", &InstructionSet::SHA, Leaf7Ebx, 29, AnyVendor},
    {"PREFETCHWT1", &InstructionSet::PREFETCHWT1, Leaf7Ecx, 0, AnyVendor},
    {"LAHF", &InstructionSet::LAHF, ExtendedEcx, 0, AnyVendor},
    {"LZCNT", &InstructionSet::LZCNT, ExtendedEcx, 5, IntelOnly},
    {"ABM", &InstructionSet::ABM, ExtendedEcx, 5, AmdOnly},
    {"SSE4a", &InstructionSet::SSE4a, ExtendedEcx, 6, AmdOnly},
    {"XOP", &InstructionSet::XOP, ExtendedEcx, 11, AmdOnly},
    {"TBM", &InstructionSet::TBM, ExtendedEcx, 21, AmdOnly},
    {"SYSCALL", &InstructionSet::SYSCALL, ExtendedEdx, 11, IntelOnly},
    {"MMXEXT", &InstructionSet::MMXEXT, ExtendedEdx, 22, AmdOnly},
    {"RDTSCP", &InstructionSet::RDTSCP, ExtendedEdx, 27, IntelOnly},
    {"_3DNOWEXT", &InstructionSet::_3DNOWEXT, ExtendedEdx, 30, AmdOnly},
    {"_3DNOW", &InstructionSet::_3DNOW, ExtendedEdx, 31, AmdOnly},
};

// A processor made up by a test: vendor, leaf counts, a brand and the six feature words.
struct FakeProcessor
{
    // Must hold at least 12 characters, because leaf 0 copies that many without looking at the
    // length.
    std::string vendor = "GenuineIntel";
    // The defaults are high enough for leaf 7 and for the brand leaves up to 0x80000004; tests
    // lower them to make leaves disappear.
    std::uint32_t highestStandard = 0x16;
    std::uint32_t highestExtended = 0x80000008;
    std::string brand;
    // Indexed by Word and zero at first, so a test sets just the bits it is about.
    std::uint32_t words[6] = {};

    // Makes the object callable in the same way as NativeCpuid, so it can be handed to the
    // detection. The second argument is ignored, as the answers depend on the leaf alone.
    CpuidRegisters operator()(std::uint32_t leaf, std::uint32_t) const
    {
        CpuidRegisters r;
        if (leaf == 0)
        {
            r.eax = highestStandard;
            // The vendor text is spread over EBX, EDX and ECX in this order: "Genu", "ineI",
            // "ntel". Copying in the order EBX, ECX, EDX would swap the last two parts.
            std::memcpy(&r.ebx, vendor.data(), 4);
            std::memcpy(&r.edx, vendor.data() + 4, 4);
            std::memcpy(&r.ecx, vendor.data() + 8, 4);
        }
        else if (leaf == 1)
        {
            r.ecx = words[Leaf1Ecx];
            r.edx = words[Leaf1Edx];
        }
        else if (leaf == 7)
        {
            r.ebx = words[Leaf7Ebx];
            r.ecx = words[Leaf7Ecx];
        }
        else if (leaf == 0x80000000)
        {
            r.eax = highestExtended;
        }
        else if (leaf == 0x80000001)
        {
            r.ecx = words[ExtendedEcx];
            r.edx = words[ExtendedEdx];
        }
        else if (leaf >= 0x80000002 && leaf <= 0x80000004)
        {
            char bytes[16] = {};
            // Each brand leaf carries 16 characters, so leaf 0x80000003 starts at offset 16 and
            // 0x80000004 at 32.
            const std::size_t offset = (leaf - 0x80000002) * 16;
            // Keeps the copy inside the brand. A brand of 26 characters fills the first leaf, puts
            // 10 characters and 6 zero bytes in the second, and leaves the third all zero.
            if (offset < brand.size())
                std::memcpy(bytes, brand.data() + offset, std::min<std::size_t>(16, brand.size() - offset));
            // Fills four registers with one copy, which needs eax and the three others to lie next
            // to each other in CpuidRegisters, in the order of the text.
            std::memcpy(&r.eax, bytes, 16);
        }
        return r;
    }
};

// Gives the tests a way to replace the detected processor and makes sure that none of them leaves
// a fake behind.
class InstructionSetDetection : public ::testing::Test
{
protected:
    // Without this, later tests in the process, such as the last one here, would see the features
    // of a made-up processor.
    void TearDown() override { Common::Private::DetectInstructionSet(&Common::Private::NativeCpuid); }

    static void detect(const FakeProcessor& processor) { Common::Private::DetectInstructionSet(processor); }
};

TEST_F(InstructionSetDetection, EachFeatureReadsItsOwnBit)
{
    for (const Feature& feature : features)
    {
        FakeProcessor processor;
        // Features open to any vendor are tried with the Intel name.
        processor.vendor = feature.gate == AmdOnly ? "AuthenticAMD" : "GenuineIntel";
        // Exactly one bit is set in the whole processor, so a query that reads a wrong word or bit
        // either misses it or answers for a neighbour.
        processor.words[feature.word] = 1u << feature.bit;
        detect(processor);
        for (const Feature& other : features)
        {
            // With the bit of LZCNT set on an Intel processor, ABM shares the bit but has another
            // gate, so only LZCNT may answer true.
            const bool sameBit = other.word == feature.word && other.bit == feature.bit;
            const bool vendorFits = other.gate == AnyVendor || other.gate == feature.gate;
            EXPECT_EQ(other.query(), sameBit && vendorFits) << feature.name << " set, " << other.name << " asked";
        }
    }
}

TEST_F(InstructionSetDetection, VendorGatedFeaturesFollowTheVendor)
{
    // The third name is neither Intel nor AMD, so only the features without a gate may be reported
    // for it.
    const char* vendors[] = {"GenuineIntel", "AuthenticAMD", "HygonGenuine"};
    for (const char* vendor : vendors)
    {
        FakeProcessor processor;
        processor.vendor = vendor;
        // With all bits set, the vendor alone decides the answers.
        for (std::uint32_t& word : processor.words)
            word = 0xFFFFFFFFu;
        detect(processor);
        EXPECT_EQ(InstructionSet::Vendor(), vendor);
        for (const Feature& feature : features)
        {
            const bool expected = feature.gate == AnyVendor
                                  || (feature.gate == IntelOnly && std::string(vendor) == "GenuineIntel")
                                  || (feature.gate == AmdOnly && std::string(vendor) == "AuthenticAMD");
            EXPECT_EQ(feature.query(), expected) << vendor << " " << feature.name;
        }
    }
}

TEST_F(InstructionSetDetection, MissingLeavesReportNothing)
{
    FakeProcessor processor;
    for (std::uint32_t& word : processor.words)
        word = 0xFFFFFFFFu;
    // Leaf 7 is now beyond the highest standard leaf, so its features must read as absent although
    // their bits are set. Leaf 0x80000001 is still within the extended limit, which keeps LAHF,
    // but the brand leaves start one above it and the brand stays empty.
    processor.highestStandard = 6;
    processor.highestExtended = 0x80000001;
    processor.brand = "Unseen brand";
    detect(processor);
    EXPECT_TRUE(InstructionSet::SSE2());
    EXPECT_FALSE(InstructionSet::AVX2());
    EXPECT_FALSE(InstructionSet::PREFETCHWT1());
    EXPECT_TRUE(InstructionSet::LAHF());
    EXPECT_EQ(InstructionSet::Brand(), "");

    // A processor without extended leaves answers leaf 0x80000000 with a small number.
    processor.highestStandard = 0;
    processor.highestExtended = 5;
    // The second detection has to clear the first one's results: SSE2 and LAHF were true a moment
    // ago. The vendor comes from leaf 0 and is still known.
    detect(processor);
    EXPECT_FALSE(InstructionSet::SSE2());
    EXPECT_FALSE(InstructionSet::LAHF());
    EXPECT_EQ(InstructionSet::Vendor(), "GenuineIntel");
}

TEST_F(InstructionSetDetection, BrandEndsAtTheFirstZeroByte)
{
    FakeProcessor processor;
    // The leading spaces are part of the expected result, so the brand is not trimmed; the zero
    // bytes behind the text are what end it.
    processor.brand = "  Example(R) CPU @ 3.00GHz";
    detect(processor);
    EXPECT_EQ(InstructionSet::Brand(), "  Example(R) CPU @ 3.00GHz");

    // Exactly 48 characters fill the three leaves and leave no zero byte, so the reading has to
    // stop at the end of the third leaf.
    processor.brand = std::string(48, 'x');
    detect(processor);
    EXPECT_EQ(InstructionSet::Brand(), std::string(48, 'x'));
}

TEST_F(InstructionSetDetection, TheLoadedRecordDescribesThisProcessor)
{
#if defined(__x86_64__)
    // Runs on the real processor, so only what holds for x86-64 in general is expected: a vendor
    // of 12 characters and SSE2, which is part of that architecture.
    EXPECT_EQ(InstructionSet::Vendor().size(), 12u);
    EXPECT_TRUE(InstructionSet::SSE2());
#else
    // On other architectures the queries can still be called and answer false.
    EXPECT_FALSE(InstructionSet::SSE2());
#endif
}

} // namespace

} // namespace instruction_set_test_file
