/*
 * Exercises a name-ordered attribute set: removal by name and pattern, null values, construction,
 * merging, copying, typed access and concurrent writes, plus the check for valid attribute names.
 * Most tests flatten a set into one line of text or a list of names, so a single comparison covers
 * content and order together. Table-driven tests keep their cases in small structs, whose PrintTo
 * overloads let a failure show which case it was. A second, list-backed implementation of the
 * interface supplies Null values, which the container does not keep, and shows that merging works
 * in both directions through the interface.
 */
#include "Tessera/AttributesContainer.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace attributes_container_test_file {

using DataObjects::Attribute;
using DataObjects::Attributes;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;

namespace {

// Keeps the order of toStdVector, so comparing with a literal list checks the sort order as well
// as the names.
std::vector<std::string> namesOf(const Attributes& attributes)
{
    std::vector<std::string> names;
    for (const Attribute& a : attributes.toStdVector())
        names.push_back(a.name);
    return names;
}

// name=text pairs in name order, so that a set reads as one line.
std::string contentOf(const Attributes& attributes)
{
    std::string text;
    // The separator depends on the text gathered so far, so the first pair gets no leading blank
    // and an empty set gives an empty string.
    for (const Attribute& a : attributes.toStdVector())
        text += (text.empty() ? "" : " ") + a.name + "=" + a.value.toStdString();
    return text;
}

// The names separate children from mere prefixes: A.b and A.c are children of A, while A2 and Ab
// only begin with the same letter. In byte order they read A, A.b, A.c, A2, Ab, because '.' sorts
// before digits and digits before letters.
AttributesContainer hierarchy()
{
    AttributesContainer set;
    for (const char* name : {"A", "A.b", "A.c", "Ab", "A2"})
        set.setAttributeValue(name, std::string(name));
    return set;
}

// One call of remove on hierarchy(): the name or pattern to pass, and the names that must be left,
// in sorted order.
struct Removal
{
    const char* name;
    std::vector<std::string> left;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Removal. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Removal& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class Removals : public ::testing::TestWithParam<Removal>
{
};

TEST_P(Removals, TakeTheNameWithItsChildrenOrThePatternMatches)
{
    AttributesContainer set = hierarchy();
    set.remove(GetParam().name);
    EXPECT_EQ(namesOf(set), GetParam().left);
}

// Plain "A" takes A, A.b and A.c but leaves A2 and Ab, whereas "A*" takes all five. "A.*" takes
// the children and keeps A itself. "A*zz" also empties the set, so the text behind the asterisk
// does not narrow the match. "A.", "Q" and the empty name match nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, Removals,
    ::testing::Values(Removal{"A", {"A2", "Ab"}}, Removal{"A*", {}}, Removal{"A.*", {"A", "A2", "Ab"}},
                      Removal{"*", {}}, Removal{"A*zz", {}}, Removal{"A.b", {"A", "A.c", "A2", "Ab"}},
                      Removal{"Ab", {"A", "A.b", "A.c", "A2"}}, Removal{"A.", {"A", "A.b", "A.c", "A2", "Ab"}},
                      Removal{"Q", {"A", "A.b", "A.c", "A2", "Ab"}}, Removal{"", {"A", "A.b", "A.c", "A2", "Ab"}}));

// Storing Null acts as a removal: X goes together with X.y, while Xy stays because no point
// follows the X.
TEST(AttributesContainer, StoringNullRemovesTheNameAndItsChildren)
{
    AttributesContainer set;
    set.setAttributeValue("X", 1);
    set.setAttributeValue("X.y", 2);
    set.setAttributeValue("Xy", 3);
    set.setAttribute(Attribute{"X", AttributeValue()});
    EXPECT_EQ(contentOf(set), "Xy=3");
}

// The second store changes the type along with the value, from a number to a string, and the size
// of 1 shows that no second entry was made.
TEST(AttributesContainer, StoringReplacesTheValueOfAName)
{
    AttributesContainer set;
    set.setAttributeValue("Gain", 1);
    set.setAttributeValue("Gain", std::string("high"));
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.attributeValue("Gain").GetType(), AttributeValue::String);
    EXPECT_EQ(set.attribute("Gain").value.toStdString(), "high");
}

TEST(AttributesContainer, MissingNamesReadAsNullAndTheEmptyNameIsRefused)
{
    AttributesContainer set;
    EXPECT_TRUE(set.attributeValue("Nope").IsNull());
    const Attribute missing = set.attribute("Nope");
    // The result carries the name that was asked for even when nothing is stored, so only the Null
    // value tells a caller that the name is missing.
    EXPECT_EQ(missing.name, "Nope");
    EXPECT_TRUE(missing.value.IsNull());

    try {
        set.attributeValue("");
        // FAIL records a failure and leaves the test, so a call that does not throw cannot pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const RTE::InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "Empty name.");
    }
    EXPECT_THROW(set.attribute(""), RTE::InvalidArgumentError);
}

// Writing accepts the empty name although reading a value by it throws, so the entry is checked
// through contains and the list of names. It sorts before every other name.
TEST(AttributesContainer, TheEmptyNameIsStoredLikeAnyOther)
{
    AttributesContainer set;
    set.setAttributeValue("a", 1);
    set.setAttributeValue("", 2);
    EXPECT_TRUE(set.contains(""));
    EXPECT_EQ(namesOf(set), (std::vector<std::string>{"", "a"}));
}

// Bytes compare as unsigned values: "B" (0x42) comes before "a" (0x61), "a.b" before "ab" because
// '.' is 0x2E, and 0xE9 after "z" (0x7A). A signed comparison would move the last name to the
// front.
TEST(AttributesContainer, NamesSortByteByByte)
{
    AttributesContainer set;
    for (const char* name : {"ab", "a.b", "\xE9t\xE9", "a", "B", "z"})
        set.setAttributeValue(name, 1);
    EXPECT_EQ(namesOf(set), (std::vector<std::string>{"B", "a", "a.b", "ab", "z", "\xE9t\xE9"}));
    // Range-for over the container must give the same order as toStdVector.
    std::vector<std::string> walked;
    for (const auto& [name, value] : set)
        walked.push_back(name);
    EXPECT_EQ(walked, namesOf(set));
}

// Order matters because storing over an existing A drops its children, while adding A for the
// first time leaves an A.b that is already there. The first list therefore ends as A=3 and the
// second keeps A.b=2. A Null element leaves no entry.
TEST(AttributesContainer, BuiltFromAListAppliesItInOrder)
{
    const AttributesContainer replaced({Attribute{"A", 1}, Attribute{"A.b", 2}, Attribute{"A", 3}});
    EXPECT_EQ(contentOf(replaced), "A=3");
    const AttributesContainer kept({Attribute{"A.b", 2}, Attribute{"A", 3}});
    EXPECT_EQ(contentOf(kept), "A=3 A.b=2");
    const AttributesContainer skipped({Attribute{"A", 1}, Attribute{"B", AttributeValue()}});
    EXPECT_EQ(contentOf(skipped), "A=1");
}

TEST(AttributesContainer, BuiltFromAnotherSetCopiesIt)
{
    const AttributesContainer source = hierarchy();
    // Through this reference the static type is the interface, so the line below cannot pick the
    // copy constructor and has to build from any Attributes.
    const Attributes& asInterface = source;
    const AttributesContainer copy(asInterface);
    EXPECT_EQ(contentOf(copy), contentOf(source));
}

// One merge: the lists that build both sets, the flag passed to merge, and the target's content
// afterwards as contentOf writes it.
struct Merge
{
    const char* label;
    std::vector<Attribute> target;
    std::vector<Attribute> source;
    bool overwrite;
    const char* expected;
};

void PrintTo(const Merge& c, std::ostream* os)
{
    *os << c.label;
}

class Merges : public ::testing::TestWithParam<Merge>
{
};

TEST_P(Merges, CopyTheOtherSetIn)
{
    AttributesContainer target(GetParam().target);
    target.merge(AttributesContainer(GetParam().source), GetParam().overwrite);
    EXPECT_EQ(contentOf(target), GetParam().expected);
}

// Overwriting follows the rule for storing, so A=5 over A=1 also drops A.z, while keeping leaves A
// and its child alone. Names that only the target has survive either way, and an empty source
// clears nothing even when overwriting.
INSTANTIATE_TEST_SUITE_P(
    Sets, Merges,
    ::testing::Values(Merge{"keep", {{"A", 1}}, {{"A", 5}}, false, "A=1"},
                      Merge{"overwrite", {{"A", 1}}, {{"A", 5}}, true, "A=5"},
                      Merge{"overwrite drops children", {{"A", 1}, {"A.z", 2}}, {{"A", 5}}, true, "A=5"},
                      Merge{"keep leaves children", {{"A", 1}, {"A.z", 2}}, {{"A", 5}}, false, "A=1 A.z=2"},
                      Merge{"add new name", {{"A", 1}}, {{"B", 2}}, false, "A=1 B=2"},
                      Merge{"overwrite across kinds", {{"A", 1}}, {{"A", "x"}}, true, "A=x"},
                      Merge{"names only in the target stay", {{"A", 1}, {"C", 3}}, {{"A", 2}}, true, "A=2 C=3"},
                      Merge{"empty source", {{"A", 1}}, {}, true, "A=1"}));

// Another implementation of the interface that lists its values as given, Null
// included, as a view onto outside attributes may.
class ListedAttributes : public Attributes
{
public:
    explicit ListedAttributes(std::vector<Attribute> list) : m_list(std::move(list)) {}

    void setAttribute(const Attribute& attribute) override { setAV(attribute.name, attribute.value); }
    // Returns the first match in list order. A missing name and a name listed with Null give the
    // same result here; contains tells them apart.
    AttributeValue attributeValue(const std::string& name) const override
    {
        for (const Attribute& a : m_list) {
            if (a.name == name)
                return a.value;
        }
        return AttributeValue();
    }
    Attribute attribute(const std::string& name) const override { return Attribute{name, attributeValue(name)}; }
    void remove(const std::string& name) override
    {
        // Matches the whole name only, without the children and patterns that the container's
        // remove handles.
        std::erase_if(m_list, [&name](const Attribute& a) { return a.name == name; });
    }
    bool contains(const std::string& name) const override
    {
        return std::any_of(m_list.begin(), m_list.end(), [&name](const Attribute& a) { return a.name == name; });
    }
    void clear() override { m_list.clear(); }
    std::unique_ptr<Attributes> clone() const override { return std::make_unique<ListedAttributes>(*this); }
    bool isEmpty() const override { return m_list.empty(); }
    std::vector<Attribute> toStdVector() const override { return m_list; }

protected:
    // Dropping the old entry first keeps the name single, and a replaced name moves to the end.
    // Null is stored like any other value.
    void setAV(const std::string& name, const AttributeValue& value) override
    {
        remove(name);
        m_list.push_back(Attribute{name, value});
    }

private:
    // Kept in the order given, unsorted. The constructor takes the list unchecked, so it may hold
    // Nulls.
    std::vector<Attribute> m_list;
};

// When overwriting, Null for A removes A and A.z, Null for B removes B, and C has nothing to
// remove, so the set ends empty. Without overwriting the Nulls are passed over and all three
// entries stay.
TEST(AttributesContainer, NullValuesOfAnotherSetRemoveOnlyWhenOverwriting)
{
    const ListedAttributes source({{"A", AttributeValue()}, {"B", AttributeValue()}, {"C", AttributeValue()}});
    const std::vector<Attribute> start{{"A", 1}, {"A.z", 2}, {"B", 3}};

    AttributesContainer overwritten(start);
    overwritten.merge(source, true);
    EXPECT_TRUE(overwritten.isEmpty()) << contentOf(overwritten);

    AttributesContainer kept(start);
    kept.merge(source, false);
    EXPECT_EQ(contentOf(kept), "A=1 A.z=2 B=3");

    // Construction from another implementation drops Null values too, so Y does not appear.
    const AttributesContainer copied(ListedAttributes({{"X", 1}, {"Y", AttributeValue()}}));
    EXPECT_EQ(contentOf(copied), "X=1");
}

// ListedAttributes defines no merge, so the one inherited from the interface runs here on top of
// its overrides.
TEST(AttributesContainer, MergeWorksBetweenImplementations)
{
    ListedAttributes target({{"A", 1}});
    target.merge(AttributesContainer({{"A", 5}, {"B", 2}}), false);
    EXPECT_EQ(contentOf(target), "A=1 B=2");
    target.merge(AttributesContainer({{"A", 5}}), true);
    EXPECT_EQ(target.attributeValue("A").toStdString(), "5");
}

// Storing A over an existing A drops A.b and A.c, so a merge that wrote into the set while reading
// from it could lose them. Both modes must leave the content as it was.
TEST(AttributesContainer, MergingIntoItselfChangesNothing)
{
    AttributesContainer set = hierarchy();
    const std::string before = contentOf(set);
    set.merge(set, true);
    EXPECT_EQ(contentOf(set), before);
    set.merge(set, false);
    EXPECT_EQ(contentOf(set), before);
}

TEST(AttributesContainer, CopiesClonesAndMovesAreIndependent)
{
    AttributesContainer source = hierarchy();
    const std::string original = contentOf(source);

    AttributesContainer copy(source);
    const std::unique_ptr<Attributes> clone = source.clone();
    AttributesContainer assigned;
    // Gives the assignment something to replace.
    assigned.setAttributeValue("Old", 1);
    assigned = source;
    copy.setAttributeValue("A", 9);
    clone->remove("A");
    assigned.clear();
    EXPECT_EQ(contentOf(source), original);
    EXPECT_EQ(copy.attributeValue("A").toStdString(), "9");
    EXPECT_TRUE(clone->contains("Ab"));
    EXPECT_FALSE(clone->contains("A.b"));

    AttributesContainer moved(std::move(source));
    EXPECT_EQ(contentOf(moved), original);
    // The language promises no particular state after a move, so the test pins it down: the source
    // is empty and can be filled again.
    EXPECT_TRUE(source.isEmpty()); // NOLINT(bugprone-use-after-move)
    source.setAttributeValue("again", 1);
    EXPECT_EQ(contentOf(source), "again=1");

    AttributesContainer target;
    target.setAttributeValue("Old", 1);
    target = std::move(moved);
    EXPECT_EQ(contentOf(target), original);
    EXPECT_TRUE(moved.isEmpty()); // NOLINT(bugprone-use-after-move)

    // The alias makes both sides of the next two assignments one object, whose content must
    // survive copying and moving onto itself.
    AttributesContainer& self = target;
    target = self;
    target = std::move(self);
    EXPECT_EQ(contentOf(target), original);
}

TEST(AttributesContainer, ListElementAtReadsOneElementOfAnIntList)
{
    AttributesContainer set;
    set.setAttributeValue("Series", std::vector<int>{4, 5});
    set.setAttributeValue("Doubles", std::vector<double>{1.0});
    EXPECT_EQ(set.listElementAt<int>("Series", 1), 5);

    // The list holds two elements, so 2 is the first index outside it.
    try {
        set.listElementAt<int>("Series", 2);
        FAIL() << "no exception";
    } catch (const RTE::PreconditionFailed& e) {
        EXPECT_STREQ(e.what(), "Precondition failed: list.size() > index");
    }
    // A list of another element type and a missing name, which reads as Null, fail alike, with a
    // different exception from the one for a bad index.
    for (const char* name : {"Doubles", "Missing"}) {
        try {
            set.listElementAt<int>(name, 0);
            FAIL() << "no exception for " << name;
        } catch (const RTE::VerificationFailed& e) {
            EXPECT_STREQ(e.what(), "Not convertible");
        }
    }
}

// The C++ type of the argument decides the stored type: a QString becomes a String and a double a
// Double.
TEST(AttributesContainer, SetTypedValueStoresTheValueOfItsType)
{
    AttributesContainer set;
    set.setTypedValue("Label", QStringLiteral("Cam 1"));
    set.setTypedValue("Exposure", 2.5);
    EXPECT_EQ(set.attributeValue("Label").GetType(), AttributeValue::String);
    EXPECT_EQ(set.attributeValue("Label").toString(), QStringLiteral("Cam 1"));
    EXPECT_EQ(set.attributeValue("Exposure").GetType(), AttributeValue::Double);
}

// Four threads write to one set without a lock around the calls. Their names never collide thanks
// to the T0_ to T3_ prefixes, and each child is removed again, which leaves 4 * 500 = 2000
// entries. A lost write or a stray removal changes that count.
TEST(AttributesContainer, ConcurrentWritersLoseNothing)
{
    AttributesContainer set;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&set, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                set.setAttributeValue(name, i);
                set.setAttributeValue(name + ".child", i);
                set.remove(name + ".child");
            }
        });
    }
    // All writers must have ended before the size is read and before the set they refer to is
    // destroyed.
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(set.size(), 2000u);
}

struct NameCheck
{
    const char* label;
    std::string name;
    bool valid;
};

void PrintTo(const NameCheck& c, std::ostream* os)
{
    *os << c.label;
}

class NameChecks : public ::testing::TestWithParam<NameCheck>
{
};

// Both overloads must agree. Converting from Latin-1 turns each byte into the character of the
// same value, so the two see the same name.
TEST_P(NameChecks, AcceptLettersDigitsBlanksAndUnderscoresNotEndingInADigit)
{
    EXPECT_EQ(Attribute::isNameValid(GetParam().name), GetParam().valid);
    EXPECT_EQ(Attribute::isNameValid(QString::fromLatin1(GetParam().name.data(), qsizetype(GetParam().name.size()))),
              GetParam().valid);
}

// A digit may stand inside, as in "Gain2x", but not last, and blanks behind it do not hide it:
// "Gain 2 " fails while "Gain " passes. The tab and the accented letter show that only plain
// blanks and ASCII letters count. The empty name passes.
INSTANTIATE_TEST_SUITE_P(
    Names, NameChecks,
    ::testing::Values(NameCheck{"blank inside", "Exposure Time", true}, NameCheck{"empty", "", true},
                      NameCheck{"digit inside", "Gain2x", true}, NameCheck{"underscore digit", "Gain_2", false},
                      NameCheck{"digit then blank", "Gain 2 ", false}, NameCheck{"point", "Acq.Time", false},
                      NameCheck{"tab", "Gain\t", false}, NameCheck{"latin-1 letter", "G\xE4in", false},
                      NameCheck{"trailing blank", "Gain ", true}));

TEST(AttributeNameCheck, QtTextOutsideLatin1OrBeyondNulCounts)
{
    EXPECT_FALSE(Attribute::isNameValid(QStringLiteral("Gain\u20AC")));
    // The text ends in a 1, which would make "Gain1" invalid, yet it is expected to pass because
    // the digit stands behind a NUL.
    EXPECT_TRUE(Attribute::isNameValid(QString(QStringLiteral("Gain")) + QChar(0) + QStringLiteral("1")));
}

} // namespace

} // namespace attributes_container_test_file
