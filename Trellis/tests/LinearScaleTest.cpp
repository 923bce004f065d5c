/*
 * Checks a value type that maps x to factor * x + offset and carries a unit, a description and a
 * change callback. One table runs the presets through the constructor and the free functions; the
 * other tests cover the mapping in both directions, the texts and the streams. The callback tests
 * give a Recorder's callback to a scale and count calls, which shows that the callback belongs to
 * one object and doesn't travel with its values. Numbers are compared exactly, so inputs need
 * results that are exact in binary.
 */
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <sstream>

namespace linear_scale_test_file {

using Mv::LinearScale;
using Mv::ScalePreset;

namespace {

// The preset is a plain int so that rows can also hold 4 and -1, which give empty texts but still
// factor 1 and offset 0.
struct PresetCase
{
    const char* name;
    int preset;
    const char* unit;
    const char* description;
};

// Also supplies the test name suffix through PrintToStringParamName, so names must be unique and
// use only letters, digits or underscores.
void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinearScalePreset : public testing::TestWithParam<PresetCase>
{
};

TEST_P(LinearScalePreset, ConstructorAndFunctionsAgreeWithTable)
{
    const PresetCase& c = GetParam();
    const auto preset = static_cast<ScalePreset>(c.preset);
    const LinearScale scale(preset);
    EXPECT_EQ(scale.getFactor(), 1.0);
    EXPECT_EQ(scale.getOffset(), 0.0);
    EXPECT_EQ(scale.getUnit(), QString::fromUtf8(c.unit));
    EXPECT_EQ(scale.getDescription(), QString::fromUtf8(c.description));
    EXPECT_EQ(Mv::unitFor(preset), QString::fromUtf8(c.unit));
    EXPECT_EQ(Mv::descriptionFor(preset), QString::fromUtf8(c.description));
    EXPECT_EQ(Mv::factorFor(preset), 1.0);
    EXPECT_EQ(Mv::offsetFor(preset), 0.0);
}

INSTANTIATE_TEST_SUITE_P(All, LinearScalePreset,
                         testing::Values(PresetCase{"X", 0, "pixel", "x"}, PresetCase{"Y", 1, "pixel", "y"},
                                         PresetCase{"Z", 2, "pixel", "z"},
                                         PresetCase{"I", 3, "count", "intensity"},
                                         PresetCase{"AboveRange", 4, "", ""},
                                         PresetCase{"Negative", -1, "", ""}),
                         testing::PrintToStringParamName());

TEST(LinearScale, DefaultIsUniformIdentity)
{
    const LinearScale scale;
    EXPECT_TRUE(scale.isUniform());
    EXPECT_EQ(scale.getScaled(7.5), 7.5);
    EXPECT_EQ(scale.toString(), QStringLiteral("factor: 1, offset: 0, unit: , description: "));
    // Uniform needs factor 1 and offset 0 together; each of these two scales breaks one half.
    EXPECT_FALSE(LinearScale(1.0, 0.5).isUniform());
    EXPECT_FALSE(LinearScale(2.0).isUniform());
}

TEST(LinearScale, MapsBothWays)
{
    const LinearScale scale(2.0, 3.0);
    EXPECT_EQ(scale.getScaled(5.0), 13.0);
    EXPECT_EQ(scale.getUnscaled(13.0), 5.0);
}

TEST(LinearScale, ZeroFactorUnscalesToZeroAndHasNoInverse)
{
    // Negative zero compares equal to zero, so both must avoid the division: (13 - 3) / 0 would be
    // infinite.
    for (double zero : {0.0, -0.0}) {
        const LinearScale scale(zero, 3.0);
        EXPECT_EQ(scale.getUnscaled(13.0), 0.0);
        EXPECT_EQ(scale.getUnscaled(-1e300), 0.0);
        EXPECT_FALSE(Mv::invertScale(scale).has_value());
    }
}

TEST(LinearScale, InverseDropsTextsAndUndoesMapping)
{
    const LinearScale scale(4.0, 2.0, "mm", "x");
    const auto inverse = Mv::invertScale(scale);
    ASSERT_TRUE(inverse.has_value());
    // Solving y = 4x + 2 for x gives 0.25y - 0.5. Both are exact in binary, so 9 goes to 38 and
    // comes back as 9.
    EXPECT_EQ(inverse->getFactor(), 0.25);
    EXPECT_EQ(inverse->getOffset(), -0.5);
    EXPECT_TRUE(inverse->getUnit().isEmpty());
    EXPECT_TRUE(inverse->getDescription().isEmpty());
    EXPECT_EQ(inverse->getScaled(scale.getScaled(9.0)), 9.0);
}

TEST(LinearScale, CompositionsShareArithmeticButNotTexts)
{
    const LinearScale a(2.0, 3.0, "ua", "da");
    const LinearScale b(5.0, -1.0, "ub", "db");
    // In both forms a acts first: 5 * (2x + 3) - 1 = 10x + 14. The input 1.5 becomes 6 and then
    // 29.
    const LinearScale combined = Mv::combineScales(a, b);
    const LinearScale applied = a.applyScaling(b);
    for (const LinearScale& s : {combined, applied}) {
        EXPECT_EQ(s.getFactor(), 10.0);
        EXPECT_EQ(s.getOffset(), 14.0);
        EXPECT_EQ(s.getScaled(1.5), b.getScaled(a.getScaled(1.5)));
    }
    // combineScales keeps the texts of its first argument, applyScaling those of the scale passed
    // in.
    EXPECT_EQ(combined.getUnit(), "ua");
    EXPECT_EQ(combined.getDescription(), "da");
    EXPECT_EQ(applied.getUnit(), "ub");
    EXPECT_EQ(applied.getDescription(), "db");
}

TEST(LinearScale, EqualityIsCaseSensitiveAndIgnoresCallback)
{
    LinearScale a(1.0, 0.0, "mm", "x");
    const LinearScale b(1.0, 0.0, "MM", "x");
    EXPECT_NE(a, b);
    a.setChangedCallback([](const LinearScale&) {});
    EXPECT_EQ(a, LinearScale(1.0, 0.0, "mm", "x"));
    // NaN differs from itself, so the comparison can't take a shortcut when both sides are the
    // same object.
    const LinearScale nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
}

// Counts callback calls and remembers the factor seen by the last one.
struct Recorder
{
    int calls = 0;
    double lastFactor = 0.0;
    // The lambda holds this, so the Recorder must outlive the scale and stay where it is; the
    // tests declare it first.
    LinearScale::ChangedCallback callback()
    {
        return [this](const LinearScale& s) {
            ++calls;
            lastFactor = s.getFactor();
        };
    }
};

TEST(LinearScale, EveryChangeCallsBackOnceAfterTheStore)
{
    Recorder r;
    LinearScale scale(2.0);
    scale.setChangedCallback(r.callback());
    EXPECT_EQ(r.calls, 0);

    // Storing the value already held still counts as a change.
    scale.setFactor(2.0);
    EXPECT_EQ(r.calls, 1);
    scale.setFactor(6.0);
    EXPECT_EQ(r.lastFactor, 6.0);
    scale.setOffset(1.0);
    scale.setUnit("u");
    scale.setDescription("d");
    EXPECT_EQ(r.calls, 5);

    // Replacing all four values at once gives one call, not four.
    scale.set(LinearScale(8.0, 1.0, "a", "b"));
    EXPECT_EQ(r.calls, 6);
    EXPECT_EQ(r.lastFactor, 8.0);

    scale = LinearScale(9.0);
    EXPECT_EQ(r.calls, 7);
    EXPECT_EQ(r.lastFactor, 9.0);

    const LinearScale source(10.0);
    scale = source;
    EXPECT_EQ(r.calls, 8);
    EXPECT_EQ(r.lastFactor, 10.0);
}

TEST(LinearScale, SelfAssignmentStillCallsBack)
{
    Recorder r;
    LinearScale scale(3.0, 1.0, "u", "d");
    scale.setChangedCallback(r.callback());
    LinearScale& alias = scale;
    // Self-assignment may not skip the callback, and the self-move below must leave both texts
    // intact.
    scale = alias;
    scale.set(alias);
    scale = std::move(alias);
    EXPECT_EQ(r.calls, 3);
    EXPECT_EQ(scale, LinearScale(3.0, 1.0, "u", "d"));
}

TEST(LinearScale, CopiesAndMovesNeverCarryTheCallback)
{
    Recorder r;
    LinearScale owner(2.0);
    owner.setChangedCallback(r.callback());

    LinearScale copy(owner);
    copy.setFactor(5.0);
    LinearScale moved(std::move(copy));
    moved.setFactor(6.0);
    LinearScale target;
    target = owner;
    target.setFactor(7.0);
    EXPECT_EQ(r.calls, 0);

    // The assigned-to scale keeps its own callback, not the source's.
    Recorder other;
    LinearScale withOwn;
    withOwn.setChangedCallback(other.callback());
    withOwn = owner;
    // The assignment itself is a change of the target, hence one call; the source was only read.
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(r.calls, 0);
}

TEST(LinearScale, EmptyCallbackInstallsNoOp)
{
    LinearScale scale;
    scale.setChangedCallback(LinearScale::ChangedCallback());
    EXPECT_NO_THROW(scale.setFactor(3.0));
    EXPECT_EQ(scale.getFactor(), 3.0);
}

TEST(LinearScale, WriteBackCallbackSeesCompleteScale)
{
    // Declared first because the lambda keeps a reference to it. It has no callback of its own, so
    // the write-back ends here.
    LinearScale owned;
    LinearScale handedOut(owned);
    handedOut.setChangedCallback([&owned](const LinearScale& s) { owned.set(s); });
    handedOut.set(LinearScale(4.0, 1.0, "mm", "x"));
    EXPECT_EQ(owned, LinearScale(4.0, 1.0, "mm", "x"));
}

TEST(LinearScale, TextForms)
{
    const LinearScale preset(ScalePreset::I);
    EXPECT_EQ(preset.toString(), QStringLiteral("factor: 1, offset: 0, unit: count, description: intensity"));

    // The %1 and %2 are literal text; chained QString::arg calls would take them for placeholders.
    const LinearScale odd(0.5, 1e-7, QStringLiteral("%1\u00b5m"), QStringLiteral("%2\u042f"));
    const QString text = QStringLiteral("factor: 0.5, offset: 1e-07, unit: %1\u00b5m, description: %2\u042f");
    EXPECT_EQ(odd.toString(), text);

    std::ostringstream os;
    os << odd;
    // The standard stream receives Latin-1: the micro sign becomes the single byte b5, and U+042F,
    // which Latin-1 lacks, becomes a question mark.
    EXPECT_EQ(os.str(), std::string("factor: 0.5, offset: 1e-07, unit: %1\xb5m, description: %2?"));

    QString written;
    QTextStream ts(&written);
    ts << odd;
    ts.flush();
    EXPECT_EQ(written, text);

    QByteArray bytes;
    {
        QDataStream ds(&bytes, QIODevice::WriteOnly);
        ds << odd;
    }
    QDataStream in(bytes);
    QString back;
    in >> back;
    EXPECT_EQ(back, text);
    // Nothing is left after one QString, so the stream holds the text form alone, without separate
    // numbers.
    EXPECT_TRUE(in.atEnd());
}

} // namespace

} // namespace linear_scale_test_file
