/*
 * Checks that parameter nodes survive being written to an XML settings document and read back, and
 * that bad input is refused without harm to the caller. RoundTrip sends a node through the
 * document's text form, while Read starts from hand-written XML to reach forms the writer would
 * not produce. EveryKind supplies one tree with the awkward values, used both as a whole and node
 * by node. The remaining tests fix the exact layout, the defaults for absent entries, the nesting
 * limit and the errors for empty pointers and unknown kinds.
 */
#include "Keel/Parameter/C_Action.h"
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"
#include "Keel/Parameter/C_List.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/StorageErrors.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <cmath>
#include <limits>

namespace parameter_storage_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;
using Storage::SettingsStringBasedDocument;

// The XML in these tests spells this element name out as T, so the two have to change together.
const QString key = QStringLiteral("T");

// Writes the object under the key, reloads the document from its text and reads it back.
template <class K>
std::shared_ptr<K> RoundTrip(const std::shared_ptr<K>& object)
{
    SettingsStringBasedDocument written;
    Storage::SerializeTo(*written.CreateNode(key), object);
    // The second document is built from the text of the first, so the test covers formatting and
    // parsing and not just the nodes in memory. The report check then shows that reading raised no
    // complaints.
    SettingsStringBasedDocument reloaded(written.GetContent());
    std::shared_ptr<K> read;
    Storage::DeserializeFrom(*reloaded.GetNode(key), read);
    EXPECT_FALSE(reloaded.HasReports());
    return read;
}

// A document whose root holds the given XML under the key.
SettingsStringBasedDocument Document(const char* xml)
{
    // The XML is put inside a root element because the readers ask the document for the key below
    // its root.
    return SettingsStringBasedDocument(q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>%1</root>").arg(q(xml)));
}

template <class K>
std::shared_ptr<K> Read(const char* xml)
{
    const SettingsStringBasedDocument doc = Document(xml);
    // The pointer starts empty and is filled by the reader. Exceptions pass through to the caller,
    // which the error tests rely on.
    std::shared_ptr<K> node;
    Storage::DeserializeFrom(*doc.GetNode(key), node);
    return node;
}

// The node form with the given class word, name and kind entries.
std::string NodeXml(const char* type, const char* name, const char* kindEntries)
{
    // The result is a temporary string in the callers, which pass its c_str() to Read within the
    // same expression, so the buffer lives until Read returns.
    return std::string("<T class=\"") + type + "\"><Label class=\"string\" value=\"\"/><Name class=\"string\" value=\""
        + name + "\"/><Description class=\"string\" value=\"\"/><AccessMode class=\"int32\" value=\"2\"/>"
          "<VisibilityLevel class=\"int32\" value=\"0\"/>" + kindEntries + "</T>";
}

std::shared_ptr<C_Enumeration> Modes()
{
    auto enumeration = CreateEnumeration(q("mode"), q("Mode"), q("how"), C_Enumeration::EditorListView);
    enumeration->AddEntry(Private::CreateEnumerationEntry(q("raw"), q("Raw"), q("as taken"), 0));
    enumeration->AddEntry(Private::CreateEnumerationEntry(q("nearest"), q("Nearest"), QString(), 3));
    // One entry gets a visibility level of its own, so the round trip can show that properties are
    // stored per entry.
    enumeration->GetEntries().back()->SetVisibilityLevel(Visible4Service);
    // The second entry is made current, so a reader that just fell back to the first one would be
    // noticed. Every call builds a new enumeration, which lets the round trip test compare against
    // an independent copy.
    enumeration->SetCurrentEntry(q("nearest"));
    return enumeration;
}

// One node of every kind, with the values that change a code path of the storage form.
std::shared_ptr<C_Tree> EveryKind()
{
    auto tree = CreateTree();
    auto category = CreateCategory(q("c"), q("C"), q("a category"));
    category->SetVisibilityLevel(Visible4Developer);
    // The editor and the step of 0.5 both differ from what a plain double has. The step must come
    // back through equality, while the editor is expected to be lost.
    auto number = CreateDouble(q("d"), q("D"), q("a double"), ReadOnly, 2.5, 0, 10, C_Double::EditorSlider, 2);
    number->SetStep(0.5);
    category->AddChild(number);
    // A category without children inside another category checks that an empty child list is read
    // as such.
    category->AddChild(CreateCategory(q("empty"), QString(), QString()));
    tree->AddChild(category);
    tree->AddChild(CreateAction(q("go"), q("Go"), QString(), ReadWrite, C_Action::EditorPushButton));
    tree->AddChild(CreateBool(q("flag"), true));
    // The short creator gives the full double range, so the text form has to carry the largest
    // double exactly; a rounded one could even overflow on reading.
    tree->AddChild(CreateDouble(q("wide"), -1.5e300));
    // The elements are 20 while the bounds become 0-10, so reading must not check list elements
    // against the range.
    tree->AddChild(CreateDoubleList(q("outside"), 2, QString(), QString(), ReadWrite, 20, 10, 0,
                                    C_DoubleList::EditorLineEdit, 2));
    tree->AddChild(Modes());
    // Without entries there is no current entry to look up, a case the reader has to accept.
    tree->AddChild(CreateEnumeration(q("none"), QString(), QString(), C_Enumeration::EditorComboBox));
    // An enumeration entry can also stand in a tree by itself, outside an enumeration.
    tree->AddChild(Private::CreateEnumerationEntry(q("loose"), q("Loose"), QString(), -9));
    auto integer = CreateInteger(q("n"), q("N"), QString(), ReadWrite, -7, -10, 10, C_Integer::EditorSpinBox);
    integer->SetStep(2);
    tree->AddChild(integer);
    // The smallest 64-bit integer has no positive counterpart, so a parser that read the digits
    // first and negated afterwards would overflow.
    tree->AddChild(CreateInteger(q("big"), std::numeric_limits<long long>::min()));
    tree->AddChild(CreateIntegerList(q("ints"), 3, QString(), QString(), ReadWrite, 4, 0, 5,
                                     C_IntegerList::EditorLineEdit));
    // The factory makes integers, yet a text is appended as well. Each item must therefore be read
    // by its own class word and not by what the list would create.
    auto list = CreateList(q("list"), q("List"), QString(), [] { return CreateInteger(QString(), 0); },
                           C_List::EditorLineEdit);
    list->Append(CreateInteger(q("first"), 1));
    list->Append(CreateText(q("second"), QString(), QString(), ReadWrite, q("s"), C_Text::EditorLineEdit));
    tree->AddChild(list);
    // The text mixes characters outside ASCII with those that XML must escape, including the quote
    // that would end an attribute.
    tree->AddChild(CreateText(q("text"), QString(), QString(), ReadWrite, q("\u00e4 \u20ac <&>\""),
                              C_Text::EditorFileEdit));
    auto texts = CreateTextList(q("texts"), 0, QString(), QString(), ReadWrite, QString(), C_TextList::EditorLineEdit);
    // The empty text stands in the middle, so dropping it would shift the last element and change
    // the size.
    texts->SetValues({q("a b"), QString(), q("\u00e9")});
    tree->AddChild(texts);
    return tree;
}

TEST(ParameterStorage, TreeOfEveryKindRoundTrips)
{
    const auto tree = EveryKind();
    const auto read = RoundTrip(tree);
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == *tree);

    // What equality leaves out: the entries of enumerations and the editors, which read as defaults.
    const auto modes = read->GetEnumeration(q("mode"));
    // The size has to match before the loop, because the second iterator advances in step with the
    // first and is not checked for its end.
    ASSERT_EQ(modes->GetEntries().size(), 2u);
    const auto expected = Modes();
    auto original = expected->GetEntries().begin();
    for (const auto& entry : modes->GetEntries()) {
        EXPECT_TRUE(*entry == **original) << entry->dump();
        // Entries are read-only in the original too, and the stored access mode has to bring that
        // back.
        EXPECT_EQ(entry->GetAccessMode(), ReadOnly);
        ++original;
    }
    EXPECT_EQ(modes->GetCurrentEntry()->GetName(), q("nearest"));
    // An enumeration without entries still returns an entry object, a placeholder with this name,
    // so the call chain does not meet an empty pointer.
    EXPECT_EQ(read->GetEnumeration(q("none"))->GetCurrentEntry()->GetName(), q("__invalid__"));
    // The node was created with a slider. The editor is not stored, so the default for the kind
    // appears after reading.
    EXPECT_EQ(read->GetDouble(q("c.d"))->GetPreferredEditor(), q("SpinBox"));
    EXPECT_EQ(read->GetText(q("text"))->GetPreferredEditor(), q("LineEdit"));
    EXPECT_EQ(read->GetDoubleList(q("outside"))->GetValue(1), 20.0);
    // An exact comparison, since a maximum that lost digits in the text would still look right
    // when printed.
    EXPECT_EQ(read->GetDouble(q("wide"))->GetRange().max, std::numeric_limits<double>::max());
    EXPECT_FALSE(read->GetAction(q("go"))->IsExecutable());
}

TEST(ParameterStorage, EveryKindRoundTripsOnItsOwn)
{
    const auto tree = EveryKind();
    // The generic lambda keeps the static type of each node, so RoundTrip uses the overload for
    // that kind. A failed ASSERT_TRUE leaves only the lambda, and the other kinds are still
    // checked.
    const auto check = [](const auto& node) {
        const auto read = RoundTrip(node);
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == *node) << node->dump() << "\n" << read->dump();
        // The result must be a new object, as equality alone would also hold for the same pointer.
        EXPECT_NE(read, node);
    };
    check(tree->GetCategory(q("c")));
    check(tree->GetDouble(q("c.d")));
    check(tree->GetAction(q("go")));
    check(tree->GetBool(q("flag")));
    check(tree->GetDoubleList(q("outside")));
    check(tree->GetEnumeration(q("mode")));
    // Get returns the general node type, so the cast is needed to reach the overload for
    // enumeration entries.
    check(CastToEnumerationEntry(tree->Get(q("loose"))));
    check(tree->GetInteger(q("big")));
    check(tree->GetIntegerList(q("ints")));
    check(tree->GetList(q("list")));
    check(tree->GetText(q("text")));
    check(tree->GetTextList(q("texts")));
}

TEST(ParameterStorage, WrittenFormFollowsTheLayout)
{
    auto tree = CreateTree();
    auto flag = CreateBool(q("b"), true);
    flag->SetLabel(q("B"));
    tree->AddChild(flag);
    auto enumeration = CreateEnumeration(q("e"), QString(), QString(), C_Enumeration::EditorComboBox);
    // No current entry is set here, yet the expected text names x: the first entry added becomes
    // the current one.
    enumeration->AddEntry(Private::CreateEnumerationEntry(q("x"), QString(), QString(), 4));
    tree->AddChild(enumeration);
    // The value -3 lies outside 0-1 and is still written unchanged, once per element, and the
    // bounds follow after the values.
    tree->AddChild(CreateIntegerList(q("l"), 2, QString(), QString(), ReadOnly, -3, 0, 1, C_IntegerList::EditorLineEdit));

    SettingsStringBasedDocument doc;
    Storage::SerializeTo(*doc.CreateNode(key), tree);
    // One leading space stands for one level of nesting. The comparison covers the whole text, so
    // the order of entries and attributes, the class words and the version are all fixed by it,
    // and a change here means a change of the stored format.
    const char* const lines[] = {
        R"(<T class="ParameterTree">)",
        R"( <Root version="1" class="list">)",
        R"(  <item index="0" class="Bool">)",
        R"(   <Label class="string" value="B" />)",
        R"(   <Name class="string" value="b" />)",
        R"(   <Description class="string" value="" />)",
        R"(   <AccessMode class="int32" value="2" />)",
        R"(   <VisibilityLevel class="int32" value="0" />)",
        R"(   <Value class="bool" value="true" />)",
        R"(  </item>)",
        R"(  <item index="1" class="Enumeration">)",
        R"(   <Label class="string" value="" />)",
        R"(   <Name class="string" value="e" />)",
        R"(   <Description class="string" value="" />)",
        R"(   <AccessMode class="int32" value="2" />)",
        R"(   <VisibilityLevel class="int32" value="0" />)",
        R"(   <Entries version="1" class="list">)",
        R"(    <item index="0" class="EnumerationEntry">)",
        R"(     <Label class="string" value="" />)",
        R"(     <Name class="string" value="x" />)",
        R"(     <Description class="string" value="" />)",
        R"(     <AccessMode class="int32" value="1" />)",
        R"(     <VisibilityLevel class="int32" value="0" />)",
        R"(     <Value class="int64" value="4" />)",
        R"(    </item>)",
        R"(   </Entries>)",
        R"(   <CurrentEntry class="string" value="x" />)",
        R"(  </item>)",
        R"(  <item index="2" class="IntegerList">)",
        R"(   <Label class="string" value="" />)",
        R"(   <Name class="string" value="l" />)",
        R"(   <Description class="string" value="" />)",
        R"(   <AccessMode class="int32" value="1" />)",
        R"(   <VisibilityLevel class="int32" value="0" />)",
        R"(   <Values version="1" class="list">)",
        R"(    <item index="0" class="int64" value="-3" />)",
        R"(    <item index="1" class="int64" value="-3" />)",
        R"(   </Values>)",
        R"(   <Min class="int64" value="0" />)",
        R"(   <Max class="int64" value="1" />)",
        R"(  </item>)",
        R"( </Root>)",
        R"(</T>)",
    };
    QStringList expected;
    for (const char* line : lines)
        expected.append(q(line));
    EXPECT_EQ(doc.GetNode(key)->ToString(), expected.join(QLatin1Char('\n')));
}

TEST(ParameterStorage, NumberEntriesWithoutBoundsTakeTheDefaults)
{
    // A double read without bounds gets minus and plus two to the power of 63, not the full double
    // range that the short creator uses. The missing value takes the minimum.
    const auto number = Read<C_Double>(NodeXml("Double", "d", "").c_str());
    EXPECT_EQ(number->GetRange(), RTE::RangeT<double>(-std::ldexp(1.0, 63), std::ldexp(1.0, 63)));
    EXPECT_EQ(number->GetValue(), -std::ldexp(1.0, 63));
    EXPECT_EQ(number->GetStep(), 1.0);
    EXPECT_EQ(number->GetPrecision(), 2u);

    // The stored bounds are reversed and come out ordered as 5-10. The missing value takes the
    // stored Min of 10 as it was before ordering, which is why the value is 10 and not 5.
    const auto integer = Read<C_Integer>(
        NodeXml("Integer", "i", R"(<Min class="int64" value="10"/><Max class="int64" value="5"/>)").c_str());
    EXPECT_EQ(integer->GetRange(), RTE::RangeT<long long>(5, 10));
    EXPECT_EQ(integer->GetValue(), 10);

    // An integer list without entries for values or bounds is empty and spans the whole 64-bit
    // range.
    const auto list = Read<C_IntegerList>(NodeXml("IntegerList", "l", "").c_str());
    EXPECT_EQ(list->GetSize(), 0u);
    EXPECT_EQ(list->GetRange(),
              RTE::RangeT<long long>(std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()));
}

TEST(ParameterStorage, NodeFormOfAnotherClassGivesEmptyTexts)
{
    // The entry says Text but is read as a Bool. The shared properties are then not taken, so the
    // name stays empty and the stored access mode of 1 has no effect, while the value is still
    // read.
    const auto flag = Read<C_Bool>(R"(<T class="Text"><Name class="string" value="n"/><AccessMode class="int32" value="1"/>)"
                                   R"(<Value class="bool" value="true"/></T>)");
    EXPECT_EQ(flag->GetName(), QString());
    EXPECT_EQ(flag->GetAccessMode(), ReadWrite);
    EXPECT_EQ(flag->GetVisibilityLevel(), Visible4Developer);
    EXPECT_TRUE(flag->GetValue());

    // Here the class word fits, so the name is taken and the absent access mode and visibility
    // level get their defaults.
    const auto bare = Read<C_Text>(R"(<T class="Text"><Name class="string" value="n"/></T>)");
    EXPECT_EQ(bare->GetName(), q("n"));
    EXPECT_EQ(bare->GetAccessMode(), ReadWrite);
    EXPECT_EQ(bare->GetVisibilityLevel(), Visible4Developer);
}

TEST(ParameterStorage, TreeEntriesOfOtherFormsReadEmpty)
{
    // Three forms give an empty tree without an exception: no Root at all, another class word on
    // the entry, and a Root whose class is not list.
    for (const char* xml : {R"(<T class="ParameterTree"/>)", R"(<T class="Category"><Root version="1" class="list">)"
                                                             R"(<item index="0" class="Bool"/></Root></T>)",
                            R"(<T class="ParameterTree"><Root class="other"><item index="0" class="Bool"/></Root></T>)"}) {
        const auto tree = Read<C_Tree>(xml);
        ASSERT_TRUE(tree) << xml;
        EXPECT_TRUE(tree->empty()) << xml;
    }
    // Items that do not form a collection are skipped.
    const auto tree = Read<C_Tree>(R"(<T class="ParameterTree"><Root version="1" class="list">)"
                                   R"(<item class="Bool"/><item index="1" class="Bool"/></Root></T>)");
    // One item has no index and the other starts at 1, so there is no item 0 to begin with.
    EXPECT_TRUE(tree->empty());
    // The indices are 0 and 2. Reading stops at the gap, so a is kept and c is left out.
    const auto partial = Read<C_Tree>(R"(<T class="ParameterTree"><Root version="1" class="list">)"
                                      R"(<item index="0" class="Bool"><Name class="string" value="a"/></item>)"
                                      R"(<item index="2" class="Bool"><Name class="string" value="c"/></item></Root></T>)");
    EXPECT_EQ(partial->GetChildList().size(), 1u);
    EXPECT_TRUE(partial->Contains(q("a")));
}

TEST(ParameterStorage, ReadingErrorsLeaveTheCallersPointer)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The first case hides an unknown class one level down, inside a category. The second has the
    // value 6 above its maximum 5. The third gives no current entry, so the lookup runs with an
    // empty name. In the fourth both items lack a name, and the second collides with the first.
    const Case cases[] = {
        {R"(<T class="ParameterTree"><Root version="1" class="list"><item index="0" class="Category">)"
         R"(<ChildList version="1" class="list"><item index="0" class="Gauge"/></ChildList></item></Root></T>)",
         "Gauge"},
        {R"(<T class="ParameterTree"><Root version="1" class="list"><item index="0" class="Integer">)"
         R"(<Min class="int64" value="0"/><Max class="int64" value="5"/><Value class="int64" value="6"/>)"
         R"(</item></Root></T>)",
         "Value 6 out of range (0-5)"},
        {R"(<T class="ParameterTree"><Root version="1" class="list"><item index="0" class="Enumeration">)"
         R"(<Name class="string" value="e"/><Entries version="1" class="list">)"
         R"(<item index="0" class="EnumerationEntry"><Name class="string" value="a"/></item></Entries>)"
         R"(</item></Root></T>)",
         "The enumeration 'e' has no entry ''"},
        {R"(<T class="ParameterTree"><Root version="1" class="list"><item index="0" class="Bool"/>)"
         R"(<item index="1" class="Text"/></Root></T>)",
         "Cannot add child. This category already contains a child with the name "},
    };
    for (const Case& c : cases) {
        const SettingsStringBasedDocument doc = Document(c.xml);
        // The pointer starts with a real tree, so the test can tell an untouched pointer from one
        // that was reset or filled with a half-read tree.
        auto tree = CreateTree();
        const auto before = tree;
        // The cases throw different types, so the common base is caught. A wrong message or a
        // missing exception is recorded without leaving the loop, and the pointer is compared in
        // either case.
        try {
            Storage::DeserializeFrom(*doc.GetNode(key), tree);
            ADD_FAILURE() << c.message;
        } catch (const RTE::Exception& error) {
            EXPECT_EQ(error.message(), q(c.message));
        }
        EXPECT_EQ(tree, before) << c.message;
    }
    // The first case runs again to check the exact type, which the loop above accepts only as the
    // base class. Another exception type would escape and fail the test.
    try {
        Read<C_Tree>(cases[0].xml);
        ADD_FAILURE();
    } catch (const Storage::UnsupportedNodeTypeError& error) {
        EXPECT_EQ(error.message(), q("Gauge"));
    }
}

TEST(ParameterStorage, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    // Built in memory: a document read from a text would refuse such nesting itself.
    SettingsStringBasedDocument doc;
    std::shared_ptr<Storage::Settings> entry = doc.CreateNode(key);
    entry->SetClass(q("Category"));
    // Each round adds a child list with one category and moves entry down into it. The 5000 levels
    // lie far beyond the limit of 256, so the refusal must come while reading is still under way.
    for (int i = 0; i < 5000; ++i) {
        const std::shared_ptr<Storage::Settings> list = entry->CreateNode(q("ChildList"));
        // Version and class are set as in the written layout, so that the reader takes the node
        // for a list and descends into it.
        list->SetVersion(1);
        list->SetClass(q("list"));
        entry = list->AppendCollectionNode(q("item"));
        entry->SetClass(q("Category"));
    }
    std::shared_ptr<C_Category> category;
    ExpectThrow<Storage::StorageError>([&] { Storage::DeserializeFrom(*doc.GetNode(key), category); },
                                       q("Parameter nodes are nested deeper than 256 levels."));
    // The pointer was empty before the call and must remain so, with no upper part of the nesting
    // handed out.
    EXPECT_FALSE(category);
}

TEST(ParameterStorage, EmptyPointersAreRefused)
{
    SettingsStringBasedDocument doc;
    // One entry serves for all the writes, since each of them is expected to be refused.
    auto& entry = *doc.CreateNode(key);
    using Write = std::function<void()>;
    // The pointers are empty but typed, because the type picks the overload; a bare nullptr would
    // not say which kind is meant. Wrapping the lambdas in std::function lets them share one
    // array.
    const Write writes[] = {
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Tree>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Action>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Bool>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Category>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Double>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_DoubleList>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Enumeration>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_EnumerationEntry>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Integer>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_IntegerList>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_List>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_Text>()); },
        [&] { Storage::SerializeTo(entry, std::shared_ptr<C_TextList>()); },
    };
    for (const Write& write : writes)
        ExpectThrow<Storage::EmptyObjectError>(write, q("Empty object"));
}

// A kind that no registry knows.
class Gauge : public C_Node
{
public:
    // The writer finds the kind by this name, and the same word is what the error has to report.
    QString GetTypeName() const override { return q("Gauge"); }
    void CopyValues(std::shared_ptr<C_Node>) override {}

protected:
    void NotifyValueChangedWithValue() override {}
};

TEST(ParameterStorage, UnknownKindsAreRefusedOnWriting)
{
    auto tree = CreateTree();
    // The unknown node sits inside a tree, so the error must come out of the walk over the
    // children and reach the caller of SerializeTo.
    tree->AddChild(std::make_shared<Gauge>());
    SettingsStringBasedDocument doc;
    ExpectThrow<Storage::UnsupportedNodeTypeError>([&] { Storage::SerializeTo(*doc.CreateNode(key), tree); },
                                                   q("Gauge"));
}

TEST(ParameterStorage, RegistriesHoldTheTwelveKinds)
{
    // The names are in alphabetical order and the comparison respects order. Checking writers and
    // readers against the same list ensures that a kind which can be written can also be read, so
    // a new kind has to be entered in both registries and here. The tree itself is not among them,
    // because it is the outer form and not a node kind.
    const QStringList kinds = {q("Action"),           q("Bool"),    q("Category"),    q("Double"),
                               q("DoubleList"),       q("Enumeration"), q("EnumerationEntry"), q("Integer"),
                               q("IntegerList"),      q("List"),    q("Text"),        q("TextList")};
    EXPECT_EQ(Private::NodeWriterTypes(), kinds);
    EXPECT_EQ(Private::NodeReaderTypes(), kinds);
}

} // namespace

} // namespace parameter_storage_test_file
