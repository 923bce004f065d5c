/*
 * Checks that an attribute name holds its text in two forms, a QString and an 8-bit Latin-1
 * string, and that both stay right when names are appended to, copied and moved. A table ties
 * selected constants to their exact texts. The other tests cover the places where the two forms
 * differ: characters that Latin-1 lacks and an embedded NUL.
 */
#include "Keel/AttributeNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace attribute_names_test_file {

namespace {

// Points to the constant, so that the test reads the object itself and not a copy of it.
struct NameCase
{
    const Attr::Name* name;
    const char* text;
};

// Lets GoogleTest show the expected text for a case instead of the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class AttributeNameText : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(AttributeNameText, BothFormsHoldTheText)
{
    const Attr::Name& name = *GetParam().name;
    EXPECT_EQ(static_cast<const QString&>(name), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(static_cast<const std::string&>(name), GetParam().text);
    EXPECT_STREQ(name.c_str(), GetParam().text);
}

// Names that are easy to get wrong: near-duplicates, odd spellings and the
// identifiers that do not follow the text.
INSTANTIATE_TEST_SUITE_P(
    Vocabulary, AttributeNameText,
    ::testing::Values(NameCase{&Attr::acqTime, "Acq.Time"}, NameCase{&Attr::acqTimeDeprecated, "AcqTime"},
                      NameCase{&Attr::frameScale, "FrameScale"}, NameCase{&Attr::deprecatedFrameScale, "_FrameScale"},
                      NameCase{&Attr::headerPackType, "_Header_PackType"},
                      NameCase{&Attr::loadPlanePlane, "LoadPlane_Plane"},
                      NameCase{&Attr::mvreaderVersion, "_mvreaderVersion"},
                      NameCase{&Attr::testOfProjectDependendDescription, "TestOfProjectDependendDescription"},
                      NameCase{&Attr::infratecEmmissivity, "Acq.Camera.Infratec.Emmissivity"},
                      NameCase{&Attr::frequency, "frequency"}, NameCase{&Attr::theta, "theta"},
                      NameCase{&Attr::signalLabel, "Signal_Label"}, NameCase{&Attr::signalName, "Signal"},
                      NameCase{&Attr::peakTriangulation3D_fXMinMm, "3DPeakTriangulation_fXMinMm"},
                      NameCase{&Attr::cameraExposureTime, "CCDExposureTime"},
                      NameCase{&Attr::acqImageRate, "Acq.ConfiguredImageRate"},
                      NameCase{&Attr::directionLOS, "DirectionLOS"}, NameCase{&Attr::timestamp, "Timestamp"},
                      NameCase{&Attr::time, "_Time"}, NameCase{&Attr::pathValuePrefix, "ExpPathValue_"}));

TEST(AttributeName, AppendingMakesANewNameAndLeavesTheConstant)
{
    const Attr::Name joined = Attr::pathValuePrefix + QStringLiteral("Z\u00e4hler");
    EXPECT_EQ(static_cast<const QString&>(joined), QStringLiteral("ExpPathValue_Z\u00e4hler"));
    // In Latin-1 the a-umlaut is the single byte e4, not the two bytes that UTF-8 would need.
    EXPECT_EQ(static_cast<const std::string&>(joined), std::string("ExpPathValue_Z\xe4hler"));
    EXPECT_STREQ(Attr::pathValuePrefix.c_str(), "ExpPathValue_");
}

TEST(AttributeName, EightBitFormReplacesWhatLatin1CannotHold)
{
    const Attr::Name name(QStringLiteral("\u00b5m \u20ac \u00b0C"));
    EXPECT_EQ(static_cast<const QString&>(name), QStringLiteral("\u00b5m \u20ac \u00b0C"));
    // The micro and degree signs keep their Latin-1 bytes b5 and b0, and the euro sign, which has
    // none, becomes a question mark. The literal is split because a hex escape takes in all hex
    // digits that follow, and C is one.
    EXPECT_EQ(static_cast<const std::string&>(name), std::string("\xb5m ? \xb0" "C"));
}

TEST(AttributeName, EightBitFormEndsAtTheFirstNul)
{
    const QString text = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    const Attr::Name name(text);
    // The QString form keeps all five characters, so the two forms of one name can differ in
    // length.
    EXPECT_EQ(static_cast<const QString&>(name), text);
    EXPECT_EQ(static_cast<const std::string&>(name), "ab");
    std::ostringstream out;
    // Streaming writes the 8-bit form, so the output also ends at the NUL.
    out << name << '|';
    EXPECT_EQ(out.str(), "ab|");
}

TEST(AttributeName, CopyAndMoveKeepTheSource)
{
    Attr::Name source(QStringLiteral("Acq.Time"));
    const Attr::Name copy(source);
    // Moving acts like copying: the source keeps both forms, so a shared name cannot be emptied by
    // a std::move.
    const Attr::Name moved(std::move(source));
    EXPECT_EQ(static_cast<const std::string&>(source), "Acq.Time");
    EXPECT_EQ(static_cast<const QString&>(source), QStringLiteral("Acq.Time"));
    EXPECT_EQ(static_cast<const std::string&>(moved), "Acq.Time");
    EXPECT_EQ(static_cast<const std::string&>(copy), "Acq.Time");
}

} // namespace

} // namespace attribute_names_test_file
