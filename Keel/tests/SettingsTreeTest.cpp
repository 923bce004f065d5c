/*
 * Checks the settings tree through documents held as text: how typed values are written and
 * converted, how plain children and indexed items of a key are told apart, and which keys and
 * lookups are refused. Tests build a tree through the writers or from XML, then compare its text
 * or the answers of its lookups. Parameterized tables cover the value types and the writing
 * functions. The last groups compare nodes of few and of many children, and look for stale answers
 * after changes made through another node object.
 */
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/StorageErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace settings_tree_test_file {

namespace {

using Storage::Settings;
using Storage::SettingsStringBasedDocument;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// The attributes of the first child element with the key, as `name="value"` pairs.
QString childAttributes(const Settings& node, const char* key)
{
    // Cuts the attributes out of the printed element, from the first blank to the blank before the
    // first slash. In <V class="int8" value="-5" /> these are at 2 and 26 and the slash is at 27,
    // so 27 - 2 - 2 = 23 characters remain. It suits an element without children whose attributes
    // hold no slash.
    const QString xml = node.GetNode(q(key))->ToString();
    const qsizetype start = xml.indexOf(u' ');
    const qsizetype end = xml.indexOf(u'/');
    return start < 0 ? QString() : xml.mid(start + 1, end - start - 2);
}

struct WriteCase
{
    const char* name;
    std::function<void(Settings&)> write;
    const char* expectedAttributes;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(TypedWrite, StoresClassWordAndText)
{
    SettingsStringBasedDocument doc;
    GetParam().write(doc);
    EXPECT_EQ(childAttributes(doc, "V"), q(GetParam().expectedAttributes));
}

// The class word depends on the C++ type, and not always by its name: unsigned int gives
// "uint32_t", while the 16-bit type gives "uint16". A char is written as an unsigned number, so
// 0xFF becomes 255 even where char is signed. A float is written with ten significant digits and a
// double with up to fifteen, which is why 1/3 ends after fifteen threes.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedWrite,
    ::testing::Values(
        WriteCase{"int8", [](Settings& s) { s.Set(q("V"), static_cast<signed char>(-5)); }, R"(class="int8" value="-5")"},
        WriteCase{"char", [](Settings& s) { s.Set(q("V"), static_cast<char>(0xFF)); }, R"(class="char" value="255")"},
        WriteCase{"uint8", [](Settings& s) { s.Set(q("V"), static_cast<unsigned char>(200)); },
                  R"(class="uint8" value="200")"},
        WriteCase{"int16", [](Settings& s) { s.Set(q("V"), static_cast<short>(-300)); }, R"(class="int16" value="-300")"},
        WriteCase{"uint16", [](Settings& s) { s.Set(q("V"), static_cast<unsigned short>(65535)); },
                  R"(class="uint16" value="65535")"},
        WriteCase{"int32", [](Settings& s) { s.Set(q("V"), -7); }, R"(class="int32" value="-7")"},
        WriteCase{"uint32", [](Settings& s) { s.Set(q("V"), 4294967295u); }, R"(class="uint32_t" value="4294967295")"},
        WriteCase{"float", [](Settings& s) { s.Set(q("V"), 0.1f); }, R"(class="float" value="0.1000000015")"},
        WriteCase{"double", [](Settings& s) { s.Set(q("V"), 1.0 / 3.0); },
                  R"(class="double" value="0.333333333333333")"},
        WriteCase{"doubleLarge", [](Settings& s) { s.Set(q("V"), 1e20); }, R"(class="double" value="1e+20")"},
        WriteCase{"string", [](Settings& s) { s.Set(q("V"), q("a&\"<b")); },
                  R"(class="string" value="a&amp;&quot;&lt;b")"},
        WriteCase{"literal", [](Settings& s) { s.Set(q("V"), "text"); }, R"(class="string" value="text")"},
        WriteCase{"int64", [](Settings& s) { s.Set(q("V"), std::numeric_limits<long long>::min()); },
                  R"(class="int64" value="-9223372036854775808")"},
        WriteCase{"uint64", [](Settings& s) { s.Set(q("V"), std::numeric_limits<unsigned long long>::max()); },
                  R"(class="uint64" value="18446744073709551615")"},
        WriteCase{"bool", [](Settings& s) { s.Set(q("V"), true); }, R"(class="bool" value="true")"},
        WriteCase{"fixedInt64", [](Settings& s) { s.Set(q("V"), std::int64_t{-2}); }, R"(class="int64" value="-2")"},
        WriteCase{"size", [](Settings& s) { s.Set(q("V"), std::size_t{3}); }, R"(class="uint64" value="3")"},
        WriteCase{"overwrite",
                  [](Settings& s) {
                      // The second write has another type, so the class word must change along
                      // with the text.
                      s.Set(q("V"), 1);
                      s.Set(q("V"), 2.5);
                  },
                  R"(class="double" value="2.5")"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored class word and text, and what the typed read makes of them. The text goes into the XML
// as it stands, so special characters must already be escaped.
struct ReadCase
{
    const char* name;
    const char* classWord;
    const char* text;
    std::function<QString(const Settings&)> read;
    const char* expected;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(TypedRead, ConvertsTheStoredText)
{
    // Both strings go into one arg call, so a percent sign in the first could not be taken for a
    // marker of the second.
    SettingsStringBasedDocument doc(QStringLiteral("<root><V class=\"%1\" value=\"%2\"/></root>")
                                        .arg(q(GetParam().classWord), q(GetParam().text)));
    EXPECT_EQ(GetParam().read(doc), q(GetParam().expected));
    // The stored class matches the type read, so even text that wraps or is no number gives no
    // report.
    EXPECT_FALSE(doc.HasReports());
}

template <class T>
std::function<QString(const Settings&)> readAs()
{
    return [](const Settings& s) { return QString::number(s.Get(q("V"), T{})); };
}

// Numbers too large for a narrow type wrap: 300 - 256 = 44, 200 - 256 = -56, 65537 - 65536 = 1.
// Text that is not wholly a number gives 0, so "12abc" is not read as 12. Only "true" is true;
// "True" and "1" give false although the default is true. The largest double, rounded to fifteen
// digits, lies just above the type's range, and the read must give the limit, not infinity.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedRead,
    ::testing::Values(
        ReadCase{"uint8Wraps", "uint8", "300", readAs<unsigned char>(), "44"},
        ReadCase{"int8Wraps", "int8", "200", readAs<signed char>(), "-56"},
        ReadCase{"charWraps", "char", "511",
                 [](const Settings& s) { return QString::number(static_cast<unsigned char>(s.Get(q("V"), char{}))); },
                 "255"},
        ReadCase{"uint16Wraps", "uint16", "65537", readAs<unsigned short>(), "1"},
        ReadCase{"int16Wraps", "int16", "32768", readAs<short>(), "-32768"},
        ReadCase{"notANumber", "int32", "12abc", readAs<int>(), "0"},
        ReadCase{"uint32", "uint32_t", "4294967295", readAs<unsigned int>(), "4294967295"},
        ReadCase{"float", "float", "0.1000000015", [](const Settings& s) { return QString::number(s.Get(q("V"), 0.f) == 0.1f); }, "1"},
        ReadCase{"int64", "int64", "-9223372036854775808", readAs<long long>(), "-9223372036854775808"},
        ReadCase{"uint64", "uint64", "18446744073709551615", readAs<unsigned long long>(), "18446744073709551615"},
        ReadCase{"fixedUInt64", "uint64", "18446744073709551615", readAs<std::uint64_t>(), "18446744073709551615"},
        ReadCase{"boolTrue", "bool", "true", [](const Settings& s) { return QString::number(s.Get(q("V"), false)); }, "1"},
        ReadCase{"boolCapital", "bool", "True", [](const Settings& s) { return QString::number(s.Get(q("V"), true)); }, "0"},
        ReadCase{"boolOne", "bool", "1", [](const Settings& s) { return QString::number(s.Get(q("V"), true)); }, "0"},
        ReadCase{"largestDouble", "double", "1.79769313486232e+308",
                 [](const Settings& s) { return QString::number(s.Get(q("V"), 0.0) == std::numeric_limits<double>::max()); }, "1"},
        ReadCase{"lowestDouble", "double", "-1.79769313486232e+308",
                 [](const Settings& s) { return QString::number(s.Get(q("V"), 0.0) == std::numeric_limits<double>::lowest()); }, "1"},
        ReadCase{"string", "string", "a&amp;b&#10;c", [](const Settings& s) { return s.Get(q("V"), QString()); }, "a&b\nc"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both limits are rounded away from zero when written, to 1.79769313486232e+308 and its negative,
// which no double can hold, so the reload must bring them back to the exact limits. The default of
// 1.0 is none of the values, so a lost node would show.
TEST(SettingsTree, ExtremeDoublesRoundTrip)
{
    for (const double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 0.5, -0.0}) {
        SettingsStringBasedDocument doc;
        doc.Set(q("V"), value);
        SettingsStringBasedDocument reloaded(doc.GetContent());
        EXPECT_EQ(reloaded.Get(q("V"), 1.0), value) << doc.GetContent().toStdString();
    }
}

TEST(SettingsTree, MissingKeyGivesTheDefault)
{
    SettingsStringBasedDocument doc;
    EXPECT_EQ(doc.Get(q("Gain"), 42), 42);
    EXPECT_EQ(doc.Get(q("Gain"), "x"), q("x"));
    EXPECT_FALSE(doc.HasReports());
}

// The text is converted as the type asked for, not as the class stored: "2.75" is no int and gives
// 0, not 2, while "7" gives 7. Both reads are reported because the classes differ.
TEST(SettingsTree, ClassMismatchIsReportedAndConverted)
{
    SettingsStringBasedDocument doc(q(R"(<root><Gain class="double" value="2.75"/></root>)"));
    EXPECT_EQ(doc.Get(q("Gain"), 0), 0);
    EXPECT_TRUE(doc.HasReports());

    SettingsStringBasedDocument other(q(R"(<root><Gain class="double" value="7"/></root>)"));
    EXPECT_EQ(other.Get(q("Gain"), 0), 7);
    EXPECT_TRUE(other.HasReports());
}

TEST(SettingsTree, CollectionItemsAreIndexedInOrder)
{
    SettingsStringBasedDocument doc;
    doc.AppendCollectionItem(q("item"), 1);
    doc.AppendCollectionItem(q("item"), q("two"));
    doc.AppendCollectionItem(q("item"), 3.5);
    EXPECT_TRUE(doc.IsCollection(q("item")));
    EXPECT_EQ(doc.Count(q("item")), 3u);
    const QString before = doc.GetContent();
    // The key already names a collection, so a plain Set must leave the document as it is rather
    // than put a value beside the items.
    doc.Set(q("item"), 9);
    EXPECT_EQ(doc.GetContent(), before);

    EXPECT_EQ(doc.GetCollectionNode(q("item"), 1)->Get<QString>(), q("two"));
    EXPECT_EQ(doc.GetClass(q("item"), 2), q("double"));
    // Asking for a class is milder than asking for a node: an index past the end, or a plain
    // lookup of a collection, gives an empty string, whereas GetNode throws.
    EXPECT_EQ(doc.GetClass(q("item"), 3), QString());
    EXPECT_EQ(doc.GetClass(q("item")), QString());
    EXPECT_THROW(doc.GetNode(q("item")), Storage::NotExistingSetting);
    EXPECT_TRUE(before.contains(q(R"(<item index="2" class="double" value="3.5" />)")));
}

// An index counts only in the form the writer gives it. "00" and "+1" would parse as 0 and 1, yet
// no item is found under either number.
TEST(SettingsTree, ItemLookupMatchesTheExactIndexText)
{
    SettingsStringBasedDocument doc(q(R"(<root><item index="00" class="int32" value="1"/>)"
                                      R"(<item index="+1" class="int32" value="2"/></root>)"));
    EXPECT_FALSE(doc.IsCollection(q("item")));
    EXPECT_THROW(doc.GetCollectionNode(q("item"), 0), Storage::NotExistingSetting);
    EXPECT_THROW(doc.GetCollectionNode(q("item"), 1), Storage::NotExistingSetting);
    // A plain lookup never takes an item for a value.
    EXPECT_THROW(doc.GetNode(q("item")), Storage::NotExistingSetting);
}

// A key holds either a plain child or a collection, so appending to a plain key gives a null
// pointer, which callers must check. The search by class looks at items only: the plain child is
// not found, although its class is "int32".
TEST(SettingsTree, AppendCollectionNodeRefusesAPlainKey)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("Plain"), 1);
    EXPECT_EQ(doc.AppendCollectionNode(q("Plain")), nullptr);
    auto first = doc.AppendCollectionNode(q("Nodes"));
    first->SetClass(q("A"));
    auto second = doc.AppendCollectionNode(q("Nodes"));
    second->SetClass(q("B"));
    EXPECT_EQ(doc.Count(q("Nodes")), 2u);
    ASSERT_NE(doc.findCollectionNode(q("Nodes"), q("B")), nullptr);
    EXPECT_EQ(doc.findCollectionNode(q("Nodes"), q("B"))->ToString(), q(R"(<Nodes index="1" class="B" />)"));
    EXPECT_EQ(doc.findCollectionNode(q("Nodes"), q("C")), nullptr);
    EXPECT_EQ(doc.findCollectionNode(q("Plain"), q("int32")), nullptr);
}

// Both Scale children go, together with what they hold, and the new one is added at the end, which
// is why Other now comes first. It starts without a class.
TEST(SettingsTree, CreateNodeReplacesEveryPlainChildOfTheKey)
{
    SettingsStringBasedDocument doc(q(R"(<root><Scale class="a"/><Other/><Scale class="b"><x/></Scale></root>)"));
    auto node = doc.CreateNode(q("Scale"));
    EXPECT_EQ(doc.Count(q("Scale")), 1u);
    EXPECT_EQ(node->GetClass(), QString());
    EXPECT_EQ(doc.GetChildrenNames(), QStringList({q("Other"), q("Scale")}));
}

// A repeated name is listed once, at its first place, and Remove takes both children named a.
TEST(SettingsTree, ChildrenNamesAreDistinctInFirstOrder)
{
    SettingsStringBasedDocument doc(q("<root><a/><b/><a/></root>"));
    EXPECT_EQ(doc.GetChildrenNames(), QStringList({q("a"), q("b")}));
    doc.Remove(q("a"));
    EXPECT_EQ(doc.GetChildrenNames(), QStringList({q("b")}));
}

TEST(SettingsTree, MissingNodeErrorsNameTheKey)
{
    SettingsStringBasedDocument doc;
    try {
        doc.GetNode(q("Gain"));
        FAIL() << "no exception";
    } catch (const Storage::NotExistingSetting& e) {
        EXPECT_STREQ(e.what(), "Not existing setting error. (Setting name: 'Gain')");
        EXPECT_EQ(e.GetName(), q("Gain"));
        EXPECT_FALSE(e.IsCollection());
    }
    try {
        doc.GetCollectionNode(q("Gain"), 4);
        FAIL() << "no exception";
    } catch (const Storage::NotExistingSetting& e) {
        EXPECT_TRUE(e.IsCollection());
        EXPECT_EQ(e.GetCollectionIndex(), 4u);
    }
    // A key that breaks the name rule gives InvalidSettingsName where a well-formed key would give
    // NotExistingSetting.
    for (const char* key : {"2D", "XmlData"}) {
        EXPECT_THROW(doc.GetNode(q(key)), Storage::InvalidSettingsName) << key;
        EXPECT_THROW(doc.GetCollectionNode(q(key), 0), Storage::InvalidSettingsName) << key;
    }
}

// The samples show the rule: an ASCII letter first, then letters, digits or underscores, and no
// "xml" at the start in any case. The writing functions are more lenient: they take "a-b", "_x"
// and "XmlData", as AcceptNamesThatReadBack shows.
TEST(SettingsTree, SettingsNameRule)
{
    for (const char* name : {"Gain2", "a_b", "Z"})
        EXPECT_TRUE(Storage::IsValidSettingsName(q(name))) << name;
    for (const char* name : {"", "_a", "a-b", "xmlFoo", "XMLfoo", "2D", "a b", "\xC3\xA4"})
        EXPECT_FALSE(Storage::IsValidSettingsName(q(name))) << name;
}

struct BadKeyWrite
{
    const char* name;
    std::function<void(Settings&, const QString&)> write;
};

void PrintTo(const BadKeyWrite& c, std::ostream* os)
{
    *os << c.name;
}

class KeysThatCannotBeElementNames : public ::testing::TestWithParam<BadKeyWrite>
{
};

// A refused write must change nothing, so each writer has to check the key before it touches the
// tree. A node left behind under such a name would make the saved text unreadable.
TEST_P(KeysThatCannotBeElementNames, AreRefusedAndLeaveTheTreeAsItWas)
{
    for (const char* key : {"", "2D", "a b", "a<b", "a/b", "a\"b", "-a", ".a"}) {
        SettingsStringBasedDocument doc(q(R"(<root><Keep class="int32" value="1"/></root>)"));
        const QString before = doc.GetContent();
        EXPECT_THROW(GetParam().write(doc, q(key)), Storage::InvalidSettingsName) << key;
        EXPECT_EQ(doc.GetContent(), before) << key;
    }
}

// The key is accepted only if it survives saving: the reloaded text must be the same, and the key
// must still be found in it.
TEST_P(KeysThatCannotBeElementNames, AcceptNamesThatReadBack)
{
    for (const char* key : {"XmlData", "a-b", "a.b", "_x", "\xC3\xA4rger", "ns:a"}) {
        SettingsStringBasedDocument doc;
        GetParam().write(doc, q(key));
        SettingsStringBasedDocument reloaded(doc.GetContent());
        EXPECT_EQ(reloaded.GetContent(), doc.GetContent()) << key;
        EXPECT_TRUE(reloaded.Contains(q(key))) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KeysThatCannotBeElementNames,
    ::testing::Values(BadKeyWrite{"Set", [](Settings& s, const QString& k) { s.Set(k, 1); }},
                      BadKeyWrite{"AppendCollectionItem", [](Settings& s, const QString& k) { s.AppendCollectionItem(k, 1); }},
                      BadKeyWrite{"AppendCollectionNode", [](Settings& s, const QString& k) { s.AppendCollectionNode(k); }},
                      BadKeyWrite{"CreateNode", [](Settings& s, const QString& k) { s.CreateNode(k); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsTree, CreateNodeWithABadKeyKeepsExistingChildren)
{
    // A plain child whose name a file could hold but a writer could never make.
    SettingsStringBasedDocument doc(q(R"(<root><a class="int32" value="1"/></root>)"));
    // CreateNode replaces plain children of its key, so the check must come before the removal.
    // The child "a" would be lost if the bad key were cut at the blank.
    EXPECT_THROW(doc.CreateNode(q("a b")), Storage::InvalidSettingsName);
    EXPECT_EQ(doc.Get(q("a"), 0), 1);
}

TEST(SettingsTree, ClassAndVersionOfANode)
{
    SettingsStringBasedDocument doc;
    auto node = doc.CreateNode(q("Obj"));
    EXPECT_EQ(node->GetVersion(), 0u);
    node->SetClass(q("Thing"));
    node->SetVersion(3);
    node->Set(q("x"), 1);
    // Clear removes the children but not the node's own class and version, so the node prints as
    // an empty element with both attributes.
    node->Clear();
    EXPECT_EQ(node->GetClass(), q("Thing"));
    EXPECT_TRUE(node->IsClass(q("Thing")));
    EXPECT_FALSE(node->IsClass(q("thing")));
    EXPECT_EQ(node->GetVersion(), 3u);
    EXPECT_FALSE(node->Contains(q("x")));
    EXPECT_EQ(doc.GetClass(q("Obj")), q("Thing"));
    EXPECT_EQ(node->ToString(), q(R"(<Obj class="Thing" version="3" />)"));
}

TEST(SettingsTree, ToStringIndentsWithBlanks)
{
    SettingsStringBasedDocument doc;
    doc.CreateNode(q("A"))->Set(q("b"), 1);
    EXPECT_EQ(doc.ToString(), q("<root>\n <A>\n  <b class=\"int32\" value=\"1\" />\n </A>\n</root>"));
}

TEST(SettingsTree, ReportsSetTheDocumentFlag)
{
    SettingsStringBasedDocument doc;
    // The report is made two levels down and must still reach the document, where callers ask for
    // it.
    auto child = doc.CreateNode(q("Camera"))->CreateNode(q("Gain"));
    EXPECT_FALSE(doc.HasReports());
    child->Report(q("something"));
    EXPECT_TRUE(doc.HasReports());
}

} // namespace

namespace {

// Stores itself through the interface. A node of another class leaves the values as they are,
// while a missing child gives -1, so the two cases can be told apart.
struct Range : Storage::I_SerializableSettings
{
    Range(int low = 0, int high = 0) : low(low), high(high) {}

    Settings& SerializeTo(Settings& node) const override
    {
        node.SetClass(q("Range"));
        node.Set(q("Low"), low);
        node.Set(q("High"), high);
        return node;
    }
    void DeserializeFrom(const Settings& node) override
    {
        if (!node.IsClass(q("Range")))
            return;
        low = node.Get(q("Low"), -1);
        high = node.Get(q("High"), -1);
    }

    int low;
    int high;
};

// Writes itself through members without the interface.
struct Flag
{
    Settings& SerializeTo(Settings& node) const
    {
        node.Set(q("On"), on);
        return node;
    }
    void DeserializeFrom(const Settings& node) { on = node.Get(q("On"), false); }

    bool on = false;
};

// The same Set and Get must serve objects with the interface and objects that merely have the two
// members. A default passed to Get covers a missing key without a report; the read in place keeps
// the old values and does report.
TEST(SettingsTreeObjects, MemberFormsWriteAndRead)
{
    SettingsStringBasedDocument doc;
    doc.Set(q("R"), Range(2, 9));
    doc.Set(q("R"), Range(3, 4));
    doc.Set(q("F"), Flag{true});
    EXPECT_EQ(doc.Count(q("R")), 1u);

    const Range read = doc.Get(q("R"), Range(7, 7));
    EXPECT_EQ(read.low, 3);
    EXPECT_EQ(read.high, 4);
    EXPECT_TRUE(doc.Get(q("F"), Flag{}).on);

    const Range fallback = doc.Get(q("Missing"), Range(7, 8));
    EXPECT_EQ(fallback.low, 7);
    EXPECT_FALSE(doc.HasReports());

    Range inPlace(5, 6);
    doc.Get(q("Min"), inPlace);
    EXPECT_EQ(inPlace.low, 5);
    EXPECT_TRUE(doc.HasReports());
}

} // namespace

// Nodes of many children are looked up through an index of their children; these tests give
// every lookup on a node of few children and on the same node padded with many more.
namespace {

const unsigned long long largestIndex = std::numeric_limits<unsigned long long>::max();

// The text of the lookup, or "none" when it throws that the setting does not exist.
QString AnswerOf(const std::function<QString()>& lookup)
{
    // Only the missing setting becomes an answer. Another exception passes through and fails the
    // test.
    try {
        return lookup();
    } catch (const Storage::NotExistingSetting&) {
        return QStringLiteral("none");
    }
}

// Every answer of the lookups of the key, in one text.
QString Answers(const Settings& node, const char* key)
{
    // Combines the answers into one text, so a single comparison covers them and a failure shows
    // which one differs. The value is read with default -1, which marks a missing plain child.
    QString answers = QStringLiteral("count %1 contains %2 collection %3 class '%4' value %5")
                          .arg(node.Count(q(key)))
                          .arg(int(node.Contains(q(key))))
                          .arg(int(node.IsCollection(q(key))))
                          .arg(AnswerOf([&] { return node.GetClass(q(key)); }))
                          .arg(AnswerOf([&] { return QString::number(node.Get(q(key), -1)); }));
    // Index 3 lies past most of the items used below, and the largest index shows whether a huge
    // number is mistaken for "not found" or wraps.
    for (unsigned long long index : {0ull, 1ull, 2ull, 3ull, largestIndex}) {
        answers += QStringLiteral(" | %1 '%2' ").arg(index).arg(AnswerOf([&] { return node.GetClass(q(key), index); }));
        answers += AnswerOf([&] { return node.GetCollectionNode(q(key), index)->ToString(); });
    }
    return answers;
}

QString Padded(const QString& children, int padding)
{
    QString text = QStringLiteral("<root>") + children;
    for (int i = 0; i < padding; ++i)
        text += QStringLiteral("<pad index=\"%1\"/>").arg(i);
    return text + QStringLiteral("</root>");
}

class LargeNodeLookups : public ::testing::TestWithParam<const char*>
{
};

// Both documents hold the same children and differ only in the number of pads, so the answers must
// agree whether or not an index is used. The small one gets one pad rather than none, because
// "pad" would otherwise be missing from its list of names. The pads come last and are never asked
// for.
TEST_P(LargeNodeLookups, AnswerAsOnSmallNodes)
{
    const SettingsStringBasedDocument small(Padded(q(GetParam()), 1));
    const SettingsStringBasedDocument large(Padded(q(GetParam()), 40));
    for (const char* key : {"a", "b", "missing"})
        EXPECT_EQ(Answers(large, key), Answers(small, key)) << key;
    EXPECT_EQ(large.GetChildrenNames(), small.GetChildrenNames());
}

// The first set has index 1 twice, so both ways must pick the same item. The second has texts that
// are almost numbers, and 18446744073709551616, one more than the largest index, which must not
// wrap to 0. The next two mix a plain child with items in either order. Then come text and a
// comment between elements, and last no children but the pads.
INSTANTIATE_TEST_SUITE_P(
    Children, LargeNodeLookups,
    ::testing::Values(
        R"(<a index="0" class="int32" value="1"/><a index="1" class="int32" value="2"/><a index="1" class="x"/>)",
        R"(<a index="00"/><a index="+1"/><a index=" 2"/><a index="3 "/><a index="18446744073709551616"/>)"
        R"(<a index="18446744073709551615" class="largest"/><a index="-0"/><a index=""/>)",
        R"(<a class="int32" value="5"/><a index="0" class="int32" value="6"/><b index="2"/>)",
        R"(<a index="0" class="int32" value="6"/><a class="int32" value="5"/>)",
        R"(<b/>text<!--comment--><a index="1" class="y"/><b index="0" class="int32" value="7"/>)", ""));

// Changes made through one node object are seen through every other object of the same node.
TEST(SettingsTreeLargeNodes, ChangesThroughOtherNodeObjectsAreSeen)
{
    // The writer and the reader are separate objects for the same node. The reader's lookups come
    // between the changes, so an index made for one of them must be updated or dropped when the
    // writer appends, replaces, removes or clears.
    SettingsStringBasedDocument doc(Padded(QString(), 0));
    auto writer = doc.CreateNode(q("List"));
    for (int i = 0; i < 40; ++i)
        writer->AppendCollectionItem(q("a"), i);
    const auto reader = doc.GetNode(q("List"));
    EXPECT_EQ(reader->Count(q("a")), 40u);

    writer->AppendCollectionItem(q("a"), 40);
    writer->Set(q("b"), 9);
    EXPECT_EQ(reader->GetCollectionNode(q("a"), 40)->Get<int>(), 40);
    EXPECT_EQ(reader->Count(q("a")), 41u);
    EXPECT_EQ(reader->Get(q("b"), 0), 9);

    writer->Remove(q("a"));
    EXPECT_FALSE(reader->Contains(q("a")));
    EXPECT_THROW(reader->GetCollectionNode(q("a"), 0), Storage::NotExistingSetting);
    for (int i = 0; i < 40; ++i)
        writer->Set(q("k%1").arg(i), i);
    // Replaces one child among forty: the reader must find the new node under k7, while its
    // neighbour k8 keeps the value 8.
    writer->CreateNode(q("k7"))->SetClass(q("replaced"));
    EXPECT_EQ(reader->GetClass(q("k7")), q("replaced"));
    EXPECT_EQ(reader->Get(q("k8"), 0), 8);

    writer->Clear();
    EXPECT_EQ(reader->GetChildrenNames(), QStringList());
    // The values are twice the index, so an item from an earlier filling would show: index 39 must
    // give 78, not 39.
    for (int i = 0; i < 40; ++i)
        writer->AppendCollectionItem(q("c"), i * 2);
    EXPECT_EQ(reader->GetCollectionNode(q("c"), 39)->Get<int>(), 78);

    // A document read afresh from the text answers the same.
    const SettingsStringBasedDocument reread(doc.GetContent());
    for (const char* key : {"a", "b", "c", "k7"})
        EXPECT_EQ(Answers(*reread.GetNode(q("List")), key), Answers(*reader, key)) << key;
}

// Removed nodes take their children's indexes with them: nodes made in their place answer
// with their own children.
TEST(SettingsTreeLargeNodes, NodesMadeAfterARemovalAnswerForThemselves)
{
    SettingsStringBasedDocument doc;
    // New nodes may reuse the memory of removed ones, so an index kept by address could answer for
    // the wrong node. Each round adds 1000 to the value at the same place: the last item of node
    // 19 holds 1929, then 2929, then 3929, and a stale answer would be off by 1000.
    for (int round = 0; round < 3; ++round) {
        doc.Remove(q("Node"));
        for (int n = 0; n < 20; ++n) {
            auto node = doc.AppendCollectionNode(q("Node"));
            for (int i = 0; i < 30; ++i)
                node->AppendCollectionItem(q("v"), round * 1000 + n * 100 + i);
        }
        for (int n = 0; n < 20; ++n) {
            const auto node = doc.GetCollectionNode(q("Node"), unsigned(n));
            ASSERT_EQ(node->Count(q("v")), 30u);
            EXPECT_EQ(node->GetCollectionNode(q("v"), 29)->Get<int>(), round * 1000 + n * 100 + 29);
        }
    }
    // Replacing the whole content must drop the old indexes too; the new root is again large
    // enough to be looked up among many children.
    doc.Clear();
    doc.SetContent(Padded(q(R"(<a index="0" class="int32" value="3"/>)"), 40));
    EXPECT_EQ(doc.GetCollectionNode(q("a"), 0)->Get<int>(), 3);
}

} // namespace

} // namespace settings_tree_test_file
