/*
 * Checks AttributeValue, a holder for null, text, a number or a list of numbers. Conversions are
 * run through a table: a helper turns each result or refusal into text, so one string comparison
 * covers value, exception class and message. Further tables cover list texts, the classification
 * by kind, and the stored form, in which a settings node keeps the kind as a number and the
 * content as text. Equality, copies and damaged stored forms have tests of their own. Text is the
 * common thread, since equality and storage both rest on it and some list fractions lose digits in
 * it.
 */
#include "Tessera/AttributeValue.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <typeinfo>

namespace attribute_value_test_file {

using DataObjects::AttributeValue;

namespace {

// Names the requested result type at run time, so that table rows can choose a template
// instantiation. The order is tied to the names in targetName.
enum class Target {
    SChar,
    UChar,
    Short,
    UShort,
    Int,
    UInt,
    Long,
    ULong,
    LongLong,
    ULongLong,
    Float,
    Double,
    Bool,
    StdString,
    QtString,
    UInt16Vector,
    IntVector,
    FloatVector,
    DoubleVector
};

const char* targetName(Target target)
{
    // Indexed by the enumerator's number: a new target must go to the same position here, or
    // failure messages name the wrong type.
    static const char* const names[] = {"schar",  "uchar",     "short",      "ushort",      "int",
                                        "uint",   "long",      "ulong",      "longlong",    "ulonglong",
                                        "float",  "double",    "bool",       "stdstring",   "qstring",
                                        "vec_u16", "vec_int",  "vec_float",  "vec_double"};
    return names[int(target)];
}

template <class T>
std::string number(T x)
{
    std::ostringstream out;
    // max_digits10 digits show a floating value exactly enough to tell neighbours apart: 1e39
    // comes out as 9.9999999999999994e+38. Integers are not affected by the precision.
    out.precision(std::numeric_limits<T>::max_digits10);
    // The unary plus promotes the char types to int, so that 44 is printed as digits and not as a
    // character.
    out << +x;
    return out.str();
}

// The brackets keep a list result apart from the text form of a value: {1, 65535} gives
// "[1,65535]", and an empty list gives "[]".
template <class T>
std::string list(const std::vector<T>& values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + number(values[i]);
    return text + "]";
}

// Calls the instantiation that belongs to the target and lets its exceptions pass to outcome.
// There is no default branch, so a compiler can warn about an enumerator left out.
std::string convert(const AttributeValue& value, Target target)
{
    switch (target) {
    case Target::SChar: return number(value.value<signed char>());
    case Target::UChar: return number(value.value<unsigned char>());
    // The range is tested against the target's width, not the held kind: an int of 300 fits here
    // but overflows both 8-bit targets.
    case Target::Short: return number(value.value<short>());
    case Target::UShort: return number(value.value<unsigned short>());
    case Target::Int: return number(value.value<int>());
    case Target::UInt: return number(value.value<unsigned int>());
    // The row for the largest uint32 expects 4294967295 from this, which supposes a long of 64
    // bits.
    case Target::Long: return number(value.value<long>());
    case Target::ULong: return number(value.value<unsigned long>());
    // Integers take the way over double: 2^53 + 1 comes back as 9007199254740992, and the largest
    // int64 rounds up to 2^63 and is refused as too large.
    case Target::LongLong: return number(value.value<long long>());
    case Target::ULongLong: return number(value.value<unsigned long long>());
    // Values beyond the float range are refused and do not become infinity: 1e39 overflows here
    // but passes as double.
    case Target::Float: return number(value.value<float>());
    case Target::Double: return number(value.value<double>());
    // Texts differ by string type: the QString "0.5" is true, whereas 8-bit text must amount to 1,
    // so "01" and "+1" are true but "2" and "-1" are false. The word "true" is false in both.
    // Among numbers, 1e-50 counts as false, being too small for a float.
    case Target::Bool: return value.value<bool>() ? "true" : "false";
    // Text is available from lists too, while null is refused here although toString accepts it.
    case Target::StdString: return value.value<std::string>();
    case Target::QtString: return value.value<QString>().toStdString();
    // A list is handed out just as its own kind; neither a list of another element type nor a
    // single number is converted.
    case Target::UInt16Vector: return list(value.value<std::vector<unsigned short>>());
    case Target::IntVector: return list(value.value<std::vector<int>>());
    case Target::FloatVector: return list(value.value<std::vector<float>>());
    case Target::DoubleVector: return list(value.value<std::vector<double>>());
    }
    // Reached only with a number outside the enumeration.
    return "unreachable";
}

// The result as text, or the class and message of the refusal.
std::string outcome(const AttributeValue& value, Target target)
{
    // The class name is put in front of the message, so a row fails if the right text arrives with
    // the wrong exception. A type without a handler here escapes and fails the test.
    try {
        return convert(value, target);
    } catch (const RTE::InvalidArgumentError& e) {
        return std::string("InvalidArgumentError: ") + e.what();
    } catch (const RTE::VerificationFailed& e) {
        return std::string("VerificationFailed: ") + e.what();
    } catch (const RTE::NotImplemented& e) {
        return std::string("NotImplemented: ") + e.what();
    } catch (const boost::numeric::negative_overflow& e) {
        // The two overflow classes are siblings in Boost, so each needs its own handler.
        return std::string("negative_overflow: ") + e.what();
    } catch (const boost::numeric::positive_overflow& e) {
        return std::string("positive_overflow: ") + e.what();
    }
}

// The message parts repeat the library's wording exactly; a changed message there has to be
// changed here too.
const std::string nullValue = "InvalidArgumentError: Attribute value is null.";
const std::string notList = "VerificationFailed: List is not convertible.";
const std::string notConvertible = "VerificationFailed: Not convertible";
const std::string negative = "negative_overflow: bad numeric conversion: negative overflow";
const std::string positive = "positive_overflow: bad numeric conversion: positive overflow";

// One table row: the held value, the requested type, and what outcome must return.
struct Conversion
{
    const char* label;
    AttributeValue value;
    Target target;
    std::string expected;
};

// Labels repeat across rows with different targets, so the target is added to identify a failing
// row.
void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.label << " as " << targetName(c.target);
}

class ConversionMatrix : public ::testing::TestWithParam<Conversion>
{
};

// Covers success and refusal in one comparison, because outcome turns both into text.
TEST_P(ConversionMatrix, GivesTheValueOrRefuses)
{
    EXPECT_EQ(outcome(GetParam().value, GetParam().target), GetParam().expected);
}

// Powers of two are exact in double, so the rows at the limits test the range check and not a
// rounding of the constants.
const double two31 = 2147483648.0;
const double two63 = 9223372036854775808.0;

// Fractions are cut toward zero before the range matters: -128.9 fits a signed char as -128, while
// -129 overflows. For 64 bits, one step below -2^63 rounds to -2^63 itself, so that value is
// refused as well. The same happens to a float list holding -2^31, which a double list converts.
// Text must be a number as a whole: " 12" and "1e" give 0, but "12.7" gives 12. A list yields a
// number if it has exactly one element, yet never a bool. Null is refused as a list with the
// message for a wrong kind.
INSTANTIATE_TEST_SUITE_P(
    Values, ConversionMatrix,
    ::testing::Values(
        // Null refuses every target.
        Conversion{"null", AttributeValue(), Target::Int, nullValue},
        Conversion{"null", AttributeValue(), Target::Double, nullValue},
        Conversion{"null", AttributeValue(), Target::Bool, nullValue},
        Conversion{"null", AttributeValue(), Target::QtString, nullValue},
        Conversion{"null", AttributeValue(), Target::StdString, nullValue},
        Conversion{"null", AttributeValue(), Target::IntVector, notConvertible},
        // Integer kinds, range-tested by the target's width.
        Conversion{"int32 300", AttributeValue(300), Target::Short, "300"},
        Conversion{"int32 300", AttributeValue(300), Target::SChar, positive},
        Conversion{"int32 300", AttributeValue(300), Target::UChar, positive},
        Conversion{"int32 -1", AttributeValue(-1), Target::UInt, negative},
        Conversion{"int32 -1", AttributeValue(-1), Target::ULongLong, negative},
        Conversion{"int32 -1", AttributeValue(-1), Target::ULong, negative},
        Conversion{"int8 -128", AttributeValue(static_cast<signed char>(-128)), Target::SChar, "-128"},
        Conversion{"uint32 max", AttributeValue(4294967295u), Target::UInt, "4294967295"},
        Conversion{"uint32 max", AttributeValue(4294967295u), Target::Int, positive},
        Conversion{"uint32 max", AttributeValue(4294967295u), Target::Long, "4294967295"},
        Conversion{"uint16 max", AttributeValue(static_cast<unsigned short>(65535)), Target::Short, positive},
        Conversion{"int64 2^53+1", AttributeValue(9007199254740993LL), Target::LongLong, "9007199254740992"},
        Conversion{"int64 max", AttributeValue(std::numeric_limits<long long>::max()), Target::LongLong, positive},
        Conversion{"uint64 max", AttributeValue(std::numeric_limits<unsigned long long>::max()), Target::ULongLong,
                   positive},
        // Floating kinds truncate toward zero; the bounds lie one step outside the target.
        Conversion{"double 2.9", AttributeValue(2.9), Target::Int, "2"},
        Conversion{"double -2.9", AttributeValue(-2.9), Target::Int, "-2"},
        Conversion{"double -0.5", AttributeValue(-0.5), Target::UInt, "0"},
        Conversion{"double -1", AttributeValue(-1.0), Target::UInt, negative},
        Conversion{"double 127.9", AttributeValue(127.9), Target::SChar, "127"},
        Conversion{"double 128", AttributeValue(128.0), Target::SChar, positive},
        Conversion{"double -128.9", AttributeValue(-128.9), Target::SChar, "-128"},
        Conversion{"double -129", AttributeValue(-129.0), Target::SChar, negative},
        Conversion{"double 255.5", AttributeValue(255.5), Target::UChar, "255"},
        Conversion{"double 65536", AttributeValue(65536.0), Target::UShort, positive},
        Conversion{"double -32768.5", AttributeValue(-32768.5), Target::Short, "-32768"},
        Conversion{"double -32769", AttributeValue(-32769.0), Target::Short, negative},
        Conversion{"double 2^31", AttributeValue(two31), Target::Int, positive},
        Conversion{"double -2^31-0.5", AttributeValue(-two31 - 0.5), Target::Int, "-2147483648"},
        Conversion{"double -2^31-1", AttributeValue(-two31 - 1.0), Target::Int, negative},
        Conversion{"double 2^32", AttributeValue(2.0 * two31), Target::UInt, positive},
        Conversion{"double -2^63", AttributeValue(-two63), Target::LongLong, negative},
        Conversion{"double 2^63", AttributeValue(two63), Target::LongLong, positive},
        Conversion{"double 1e39", AttributeValue(1e39), Target::Float, positive},
        Conversion{"double -1e39", AttributeValue(-1e39), Target::Float, negative},
        Conversion{"double 1e39", AttributeValue(1e39), Target::Double, "9.9999999999999994e+38"},
        Conversion{"float 2.5", AttributeValue(2.5f), Target::Double, "2.5"},
        // Text is read as one whole number; unreadable text gives 0.
        Conversion{"text 12.7", AttributeValue("12.7"), Target::Int, "12"},
        Conversion{"text 1e3", AttributeValue(QStringLiteral("1e3")), Target::Int, "1000"},
        Conversion{"text abc", AttributeValue("abc"), Target::Int, "0"},
        Conversion{"text ' 12'", AttributeValue(" 12"), Target::Int, "0"},
        Conversion{"text 1e", AttributeValue("1e"), Target::Int, "0"},
        Conversion{"text empty", AttributeValue(""), Target::Double, "0"},
        Conversion{"text -1", AttributeValue("-1"), Target::UInt, negative},
        Conversion{"text 300", AttributeValue(std::string("300")), Target::UChar, positive},
        Conversion{"text nan", AttributeValue("nan"), Target::Int, "0"},
        Conversion{"null C string", AttributeValue(static_cast<const char*>(nullptr)), Target::StdString, ""},
        // Lists give their one element; anything else is refused.
        Conversion{"u16 list {5}", AttributeValue(std::vector<unsigned short>{5}), Target::Int, "5"},
        Conversion{"int list {300}", AttributeValue(std::vector<int>{300}), Target::UChar, positive},
        Conversion{"int list {-1}", AttributeValue(std::vector<int>{-1}), Target::UInt, negative},
        Conversion{"float list {-2^31}", AttributeValue(std::vector<float>{-2147483648.0f}), Target::Int, negative},
        Conversion{"double list {-2^31}", AttributeValue(std::vector<double>{-two31}), Target::Int, "-2147483648"},
        Conversion{"double list {2.5}", AttributeValue(std::vector<double>{2.5}), Target::Float, "2.5"},
        Conversion{"empty list", AttributeValue(std::vector<double>{}), Target::Int, notList},
        Conversion{"int list {1,2}", AttributeValue(std::vector<int>{1, 2}), Target::Double, notList},
        Conversion{"double list {1}", AttributeValue(std::vector<double>{1.0}), Target::Bool, notList},
        // Truth values.
        Conversion{"int32 0", AttributeValue(0), Target::Bool, "false"},
        Conversion{"double 0.25", AttributeValue(0.25), Target::Bool, "true"},
        Conversion{"double 1e-50", AttributeValue(1e-50), Target::Bool, "false"},
        Conversion{"qtext 0.5", AttributeValue(QStringLiteral("0.5")), Target::Bool, "true"},
        Conversion{"qtext true", AttributeValue(QStringLiteral("true")), Target::Bool, "false"},
        Conversion{"qtext yes", AttributeValue(QStringLiteral("yes")), Target::Bool, "false"},
        Conversion{"text 1", AttributeValue("1"), Target::Bool, "true"},
        Conversion{"text 01", AttributeValue("01"), Target::Bool, "true"},
        Conversion{"text +1", AttributeValue("+1"), Target::Bool, "true"},
        Conversion{"text 0", AttributeValue("0"), Target::Bool, "false"},
        Conversion{"text -0", AttributeValue("-0"), Target::Bool, "false"},
        Conversion{"text -1", AttributeValue("-1"), Target::Bool, "false"},
        Conversion{"text 2", AttributeValue("2"), Target::Bool, "false"},
        Conversion{"text true", AttributeValue("true"), Target::Bool, "false"},
        // Texts of every kind, lists included.
        Conversion{"int32 -7", AttributeValue(-7), Target::StdString, "-7"},
        Conversion{"double list", AttributeValue(std::vector<double>{1.5, 2, 0.125}), Target::QtString,
                   "1.5,2,0.125"},
        // Lists only as their own kind, no element-wise conversion.
        Conversion{"double list {1.5}", AttributeValue(std::vector<double>{1.5}), Target::DoubleVector, "[1.5]"},
        Conversion{"u16 list", AttributeValue(std::vector<unsigned short>{1, 65535}), Target::UInt16Vector,
                   "[1,65535]"},
        Conversion{"double list {1.5}", AttributeValue(std::vector<double>{1.5}), Target::IntVector,
                   notConvertible},
        Conversion{"int list {1}", AttributeValue(std::vector<int>{1}), Target::FloatVector, notConvertible},
        Conversion{"int32 5", AttributeValue(5), Target::IntVector, notConvertible},
        Conversion{"text", AttributeValue("1,2"), Target::DoubleVector, notConvertible}));

// A list with the text expected from both toStdString and toString.
struct ListText
{
    const char* label;
    AttributeValue value;
    const char* expected;
};

void PrintTo(const ListText& c, std::ostream* os)
{
    *os << c.label;
}

class ListTexts : public ::testing::TestWithParam<ListText>
{
};

// Both accessors are compared with the same literal, so that the 8-bit and the QString paths
// cannot drift apart.
TEST_P(ListTexts, JoinElementsWithCommas)
{
    EXPECT_EQ(GetParam().value.toStdString(), GetParam().expected);
    EXPECT_EQ(GetParam().value.toString(), QString::fromLatin1(GetParam().expected));
}

// The text can lose digits: 1.00001 becomes "1.000" and 0.0000001 becomes "0.000", while 1/3 gives
// "0.333333". Large values keep theirs, as 3000000000.5 shows, and whole numbers have no decimal
// point. An empty list gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Values, ListTexts,
    ::testing::Values(ListText{"mixed fractions", AttributeValue(std::vector<double>{1.5, 2, 0.125}), "1.5,2,0.125"},
                      ListText{"tiny fraction", AttributeValue(std::vector<double>{1.00001}), "1.000"},
                      ListText{"far below one", AttributeValue(std::vector<double>{0.0000001}), "0.000"},
                      ListText{"one third", AttributeValue(std::vector<double>{1.0 / 3.0}), "0.333333"},
                      ListText{"negative", AttributeValue(std::vector<double>{-2.25}), "-2.25"},
                      ListText{"float", AttributeValue(std::vector<float>{2.7f}), "2.7"},
                      ListText{"above 2^31", AttributeValue(std::vector<double>{3000000000.5}), "3000000000.5"},
                      ListText{"int32", AttributeValue(std::vector<int>{-1, 7}), "-1,7"},
                      ListText{"uint16", AttributeValue(std::vector<unsigned short>{65535, 0}), "65535,0"},
                      ListText{"empty", AttributeValue(std::vector<double>{}), ""}));

TEST(AttributeValueText, EightBitTextStopsAtNulOnlyAsQtString)
{
    // The length is passed explicitly because construction from the bare literal would stop at the
    // NUL and hold just "ab".
    const AttributeValue withNul(std::string("ab\0c", 4));
    EXPECT_EQ(withNul.toStdString(), std::string("ab\0c", 4));
    // The conversion to QString ends at the NUL, whereas toStdString returns the four bytes in
    // full.
    EXPECT_EQ(withNul.toString(), QStringLiteral("ab"));

    // 8-bit text is taken as Latin-1 in both directions: the single byte 0xE9 is U+00E9, which as
    // UTF-8 would be two bytes.
    const AttributeValue latin1(std::string("caf\xE9"));
    EXPECT_EQ(latin1.toString(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(AttributeValue(QStringLiteral("caf\u00E9")).toStdString(), "caf\xE9");

    // Null gives a null QString, which Qt distinguishes from an empty one.
    EXPECT_TRUE(AttributeValue().toString().isNull());
    EXPECT_EQ(AttributeValue(0.1).toString(), QStringLiteral("0.1"));
    // An 8-bit number is written in digits, not as the character with that code.
    EXPECT_EQ(AttributeValue(static_cast<unsigned char>(200)).toStdString(), "200");
}

// The expected answers to the questions about a value's kind. Null is neither scalar nor list, so
// both flags are needed.
struct Classification
{
    const char* label;
    AttributeValue value;
    AttributeValue::Type type;
    bool scalar;
    bool list;
    // Also true for lists of float or double, whatever their length.
    bool floating;
    // Zero for null, one for a scalar including text, and the number of elements for a list.
    unsigned long long count;
};

void PrintTo(const Classification& c, std::ostream* os)
{
    *os << c.label;
}

class Classifications : public ::testing::TestWithParam<Classification>
{
};

TEST_P(Classifications, FollowTheKind)
{
    const Classification& c = GetParam();
    EXPECT_EQ(c.value.GetType(), c.type);
    // Derived from the expected kind, so the rows need no column for it.
    EXPECT_EQ(c.value.IsNull(), c.type == AttributeValue::Null);
    EXPECT_EQ(c.value.IsScalar(), c.scalar);
    EXPECT_EQ(c.value.IsList(), c.list);
    EXPECT_EQ(c.value.isFloatingPoint(), c.floating);
    EXPECT_EQ(c.value.Count(), c.count);
    // The typed question must be true for the exact element type alone; each row therefore tests
    // four answers, with at most one of them true.
    EXPECT_EQ(c.value.IsList<unsigned short>(), c.type == AttributeValue::UInt16List);
    EXPECT_EQ(c.value.IsList<int>(), c.type == AttributeValue::Int32List);
    EXPECT_EQ(c.value.IsList<float>(), c.type == AttributeValue::FloatList);
    EXPECT_EQ(c.value.IsList<double>(), c.type == AttributeValue::DoubleList);
}

// Both string classes end up as the one kind String. The empty int list is still a list with its
// element type, though its count is 0 like that of null.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Classifications,
    ::testing::Values(
        Classification{"null", AttributeValue(), AttributeValue::Null, false, false, false, 0},
        Classification{"qtext", AttributeValue(QStringLiteral("x")), AttributeValue::String, true, false, false, 1},
        Classification{"text", AttributeValue(std::string("x")), AttributeValue::String, true, false, false, 1},
        Classification{"int8", AttributeValue(static_cast<signed char>(1)), AttributeValue::Int8, true, false, false,
                       1},
        Classification{"int16", AttributeValue(short(1)), AttributeValue::Int16, true, false, false, 1},
        Classification{"int64", AttributeValue(1LL), AttributeValue::Int64, true, false, false, 1},
        Classification{"uint8", AttributeValue(static_cast<unsigned char>(1)), AttributeValue::UInt8, true, false,
                       false, 1},
        Classification{"uint16", AttributeValue(static_cast<unsigned short>(1)), AttributeValue::UInt16, true, false,
                       false, 1},
        Classification{"uint64", AttributeValue(1ULL), AttributeValue::UInt64, true, false, false, 1},
        Classification{"float", AttributeValue(1.0f), AttributeValue::Float, true, false, true, 1},
        Classification{"double", AttributeValue(1.0), AttributeValue::Double, true, false, true, 1},
        Classification{"u16 list", AttributeValue(std::vector<unsigned short>{1, 2, 3}), AttributeValue::UInt16List,
                       false, true, false, 3},
        Classification{"int list", AttributeValue(std::vector<int>{}), AttributeValue::Int32List, false, true, false,
                       0},
        Classification{"float list", AttributeValue(std::vector<float>{1}), AttributeValue::FloatList, false, true,
                       true, 1},
        Classification{"double list", AttributeValue(std::vector<double>{1, 2}), AttributeValue::DoubleList, false,
                       true, true, 2}));

TEST(AttributeValueEquality, ComparesKindAndText)
{
    // The same text "5" in both, so the difference comes from the kind alone.
    EXPECT_NE(AttributeValue(5), AttributeValue(5LL));
    EXPECT_EQ(AttributeValue(), AttributeValue());
    // Which string class supplied the text does not matter, since both are of kind String.
    EXPECT_EQ(AttributeValue(QStringLiteral("x")), AttributeValue(std::string("x")));
    EXPECT_NE(AttributeValue("5"), AttributeValue(5));
    // Equality compares the text form: both elements are written as "1.000", so these different
    // numbers count as equal.
    EXPECT_EQ(AttributeValue(std::vector<double>{1.00001}), AttributeValue(std::vector<double>{1.00002}));
    // Both texts are empty; the kind still tells the lists apart.
    EXPECT_NE(AttributeValue(std::vector<int>{}), AttributeValue(std::vector<double>{}));
}

TEST(AttributeValueCopies, AreIndependent)
{
    AttributeValue original(std::vector<int>{1, 2});
    const std::unique_ptr<AttributeValue> clone = original.Clone();
    const AttributeValue copy = original;
    // Assigning a value of another kind replaces content and type of the original; the clone and
    // the copy must keep their list.
    original = AttributeValue(3.5);
    EXPECT_EQ(clone->value<std::vector<int>>(), (std::vector<int>{1, 2}));
    EXPECT_EQ(copy.GetType(), AttributeValue::Int32List);
    EXPECT_EQ(original.GetType(), AttributeValue::Double);
}

// A fresh settings node of an in-memory document.
struct SettingsNode
{
    Storage::SettingsStringBasedDocument document;
    // Created from the document, which is therefore declared before it: members are initialised in
    // that order and destroyed in reverse.
    std::shared_ptr<Storage::Settings> node = document.CreateNode(QStringLiteral("Value"));

    SettingsNode() = default;
    // Writes the two keys that DeserializeFrom reads, which lets a test store combinations that
    // SerializeTo would not produce.
    SettingsNode(int typeId, const QString& text)
    {
        node->Set(QStringLiteral("TypeId"), typeId);
        node->Set(QStringLiteral("ValueId"), text);
    }
};

// A value to be written and read back; it serves as its own expectation.
struct Sample
{
    const char* label;
    AttributeValue value;
};

void PrintTo(const Sample& c, std::ostream* os)
{
    *os << c.label;
}

class SettingsRoundTrip : public ::testing::TestWithParam<Sample>
{
};

// Compares the text and not the numbers, because the text is what is stored.
TEST_P(SettingsRoundTrip, KeepsKindAndText)
{
    const AttributeValue& original = GetParam().value;
    SettingsNode written;
    // SerializeTo returns the node it was given, checked by address, so that calls can be chained.
    EXPECT_EQ(&original.SerializeTo(*written.node), written.node.get());
    // The classes belong to the stored format: the kind is kept as an int32 and the content as a
    // string, even for numbers.
    EXPECT_EQ(written.node->GetClass(QStringLiteral("TypeId")), QStringLiteral("int32"));
    EXPECT_EQ(written.node->GetClass(QStringLiteral("ValueId")), QStringLiteral("string"));

    // Through the document's XML text, as it is kept on disk.
    const Storage::SettingsStringBasedDocument reread(written.document.GetContent());
    // Starts as null, so the kind afterwards can only come from the document.
    AttributeValue restored;
    restored.DeserializeFrom(*reread.GetNode(QStringLiteral("Value")));
    EXPECT_EQ(restored.GetType(), original.GetType());
    EXPECT_EQ(restored.toString(), original.toString());
    // The count is needed besides the text, since an empty list and a list that wrongly gained an
    // element 0 must not pass as equal.
    EXPECT_EQ(restored.Count(), original.Count());
}

// The integers sit at the ends of their ranges, where a detour through a narrower or signed type
// would show. The smallest int32 is written as a subtraction because 2147483648 does not fit an
// int. The double -1e-300 needs its exponent in the text, and the string contains a comma, which
// must not split it like a list.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsRoundTrip,
    ::testing::Values(
        Sample{"null", AttributeValue()},
        Sample{"text", AttributeValue(std::string("a b,c"))},
        Sample{"int8", AttributeValue(static_cast<signed char>(-128))},
        Sample{"int16", AttributeValue(short(-32768))},
        Sample{"int32", AttributeValue(-2147483647 - 1)},
        Sample{"int64", AttributeValue(std::numeric_limits<long long>::min())},
        Sample{"uint8", AttributeValue(static_cast<unsigned char>(255))},
        Sample{"uint16", AttributeValue(static_cast<unsigned short>(65535))},
        Sample{"uint32", AttributeValue(4294967295u)},
        Sample{"uint64", AttributeValue(std::numeric_limits<unsigned long long>::max())},
        Sample{"float", AttributeValue(0.1f)},
        Sample{"double", AttributeValue(-1e-300)},
        Sample{"u16 list", AttributeValue(std::vector<unsigned short>{0, 65535})},
        Sample{"int list", AttributeValue(std::vector<int>{-5, 7})},
        Sample{"empty int list", AttributeValue(std::vector<int>{})},
        Sample{"float list", AttributeValue(std::vector<float>{2.7f, 0.5f})},
        Sample{"double list", AttributeValue(std::vector<double>{1.5, 2, 0.125})}));

// A node as it might be found on disk, with the kind and the text it must be read as.
struct StoredForm
{
    const char* label;
    // The number as stored, written out and not taken from the enumeration: renumbering the kinds
    // would make existing documents read differently, and these rows would fail.
    int typeId;
    const char* text;
    AttributeValue::Type type;
    const char* expectedText;
};

void PrintTo(const StoredForm& c, std::ostream* os)
{
    *os << c.label;
}

class StoredForms : public ::testing::TestWithParam<StoredForm>
{
};

// The kind is taken over even where the text does not read; such a value has an empty text.
TEST_P(StoredForms, ReadAccordingToTheKind)
{
    const SettingsNode stored(GetParam().typeId, QString::fromLatin1(GetParam().text));
    AttributeValue value;
    value.DeserializeFrom(*stored.node);
    EXPECT_EQ(value.GetType(), GetParam().type);
    EXPECT_EQ(value.toStdString(), GetParam().expectedText);
}

// Signed kinds and list elements keep the low bits: 300 - 256 = 44, -32769 + 65536 = 32767 and
// 70000 - 65536 = 4464. Single unsigned values are capped instead, 300 at 255 and 70000 at 65535,
// and a negative one does not read at all. In a list, an unreadable or empty part becomes 0 and
// keeps its place, so "1,,3" still has three elements; a negative element of the unsigned list
// becomes 0 too.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredForms,
    ::testing::Values(StoredForm{"int8 keeps the low byte", 2, "300", AttributeValue::Int8, "44"},
                      StoredForm{"int16 keeps the low word", 3, "-32769", AttributeValue::Int16, "32767"},
                      StoredForm{"uint8 is capped", 6, "300", AttributeValue::UInt8, "255"},
                      StoredForm{"uint16 is capped", 7, "70000", AttributeValue::UInt16, "65535"},
                      StoredForm{"negative uint8 does not read", 6, "-1", AttributeValue::UInt8, ""},
                      StoredForm{"negative uint32 does not read", 8, "-1", AttributeValue::UInt32, ""},
                      StoredForm{"negative uint64 does not read", 9, "-1", AttributeValue::UInt64, ""},
                      StoredForm{"unreadable int32", 4, "x", AttributeValue::Int32, ""},
                      StoredForm{"double", 11, "2.5", AttributeValue::Double, "2.5"},
                      StoredForm{"text", 1, "a,b", AttributeValue::String, "a,b"},
                      StoredForm{"empty parts read as 0", 12, "1,,3", AttributeValue::UInt16List, "1,0,3"},
                      StoredForm{"u16 list keeps the low word", 12, "70000", AttributeValue::UInt16List, "4464"},
                      StoredForm{"negative u16 element", 12, "-1,2", AttributeValue::UInt16List, "0,2"},
                      StoredForm{"int list", 13, "-1,x,7", AttributeValue::Int32List, "-1,0,7"},
                      StoredForm{"empty double list", 15, "", AttributeValue::DoubleList, ""},
                      StoredForm{"null ignores the text", 0, "5", AttributeValue::Null, ""}));

// The table above sees just the text; this confirms that the element itself was reduced to 4464.
TEST(AttributeValueSettings, ListFromStoredFormHoldsTheNumbers)
{
    const SettingsNode stored(12, QStringLiteral("70000"));
    AttributeValue value;
    value.DeserializeFrom(*stored.node);
    EXPECT_EQ(value.value<std::vector<unsigned short>>(), std::vector<unsigned short>{4464});
}

TEST(AttributeValueSettings, MissingKeysGiveNull)
{
    AttributeValue value(5);
    // The temporary node lives to the end of this statement, long enough for the call. Reading
    // without the keys resets the earlier 5 to null and does not throw.
    value.DeserializeFrom(*SettingsNode().node);
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(value.toString().isNull());
}

TEST(AttributeValueSettings, UnreadableTextKeepsTheHeldValue)
{
    // Kind 4 is int32, the kind already held, and its text is no number.
    const SettingsNode stored(4, QStringLiteral("x"));
    AttributeValue value(7);
    value.DeserializeFrom(*stored.node);
    EXPECT_EQ(value.GetType(), AttributeValue::Int32);
    // The failed reading leaves the old number in place, so a reused object gives 7 where a fresh
    // one gives 0.
    EXPECT_EQ(value.value<int>(), 7);

    AttributeValue fresh;
    fresh.DeserializeFrom(*stored.node);
    // The number is 0 although the text of such a value is empty, as the table of stored forms
    // shows.
    EXPECT_EQ(fresh.value<int>(), 0);
}

TEST(AttributeValueSettings, UnknownKindBehavesAsAnEmptyList)
{
    // A number that no kind uses, as from a document written with kinds unknown here.
    const SettingsNode stored(99, QStringLiteral("5"));
    AttributeValue value;
    value.DeserializeFrom(*stored.node);
    // The unknown number is kept and not mapped to null, which is what lets it survive being
    // written again below.
    EXPECT_EQ(int(value.GetType()), 99);
    EXPECT_TRUE(value.IsList());
    EXPECT_FALSE(value.IsScalar());
    EXPECT_EQ(value.Count(), 0u);
    EXPECT_TRUE(value.toString().isNull());
    // As an empty list it has no element to give, so the refusal is the one for lists and not the
    // one for null.
    for (const Target target : {Target::SChar, Target::UInt, Target::LongLong, Target::Float, Target::Double,
                                Target::Bool})
        EXPECT_EQ(outcome(value, target), notList) << targetName(target);
    // Asking for a list fails differently, because the unknown kind matches no element type.
    EXPECT_EQ(outcome(value, Target::DoubleVector), notConvertible);

    SettingsNode written;
    value.SerializeTo(*written.node);
    AttributeValue again;
    again.DeserializeFrom(*written.node);
    // Reading and writing back a document does not lose the kind, even though the value cannot be
    // used.
    EXPECT_EQ(int(again.GetType()), 99);
}

// Callers may catch the standard class without knowing Boost. 300 exceeds 127, the largest signed
// char, and the message is still available through what().
TEST(AttributeValueOverflow, DerivesFromBadCast)
{
    try {
        AttributeValue(300).value<signed char>();
        FAIL() << "no exception";
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: positive overflow");
    }
}

} // namespace

} // namespace attribute_value_test_file
