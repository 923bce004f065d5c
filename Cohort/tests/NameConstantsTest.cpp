#include "Cohort/C_SetUtilities.h"
#include "Cohort/FallbackSetIdentifiers.h"
#include "Cohort/MultiSetIdentifier.h"
#include "Cohort/RangeUnitsNames.h"
#include "Cohort/ReaderWriter/StreamSetIdentifier.h"
#include "Cohort/SetTools.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace name_constants_test_file {

namespace {

// Every constant of the library against the text that files, data objects and registries hold;
// the set kinds are named by the data-object library's table.
TEST(NameConstants, Texts)
{
    const std::vector<std::pair<QString, const char*>> constants = {
        {SetApi::RangeUnitsIds::Time, "RangeUnitsTime"},
        {SetApi::RangeUnitsIds::Phase, "RangeUnitsPhase"},
        {SetApi::FallbackSetIds::Set, "Set"},
        {SetApi::FallbackSetIds::SetWithCallback, "SetCL"},
        {SetApi::StreamSetIdentifier, "StreamSet"},
        {SetApi::MultiSetIdentifier, "RecordingLoop"},
        {SetApi::C_SetUtilities::SetTimeFormat, "ddd MMMM d hh:mm:ss yyyy"},
        {SetApi::DifferentFrameSizesFlag, "SetApiSupportsDifferentFrameSizes"},
    };
    for (const auto& [constant, text] : constants)
        EXPECT_EQ(constant, QString::fromLatin1(text));
}

} // namespace

} // namespace name_constants_test_file
