/*
 * Checks a view that reads and writes the attributes of a buffer, or of one of its frames, through
 * the general attribute interface. Scalars are stored as text and lists as planes of one row, so a
 * number comes back as text while a list keeps its element type. The view holds no attributes
 * itself: copies and clones work on the same target and see each other's changes. Removing by name
 * or pattern through a buffer view also reaches into the frames, whereas clearing does not. The
 * tests write through the view and then look at the buffer directly, or the other way round, and
 * compare failures as text.
 */
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"

#include "Keel/Exception.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace buffer_attributes_test_file {

using DataObjects::Attribute;
using DataObjects::Attributes;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::BufferAttributes;

namespace {

// A buffer of two small image frames.
class BufferView : public ::testing::Test
{
protected:
    // The raw pointer from CreateBuffer goes straight into the unique_ptr, which frees the buffer
    // after each test.
    BufferView() : buffer(BufferApi::CreateBuffer())
    {
        buffer->CreateImageFrame(4, 3, 1, BufferApi::DT_WORD);
        buffer->CreateImageFrame(4, 3, 1, BufferApi::DT_WORD);
    }

    BufferApi::I_Frame& frame(unsigned index) { return *buffer->GetFrame(index); }

    std::unique_ptr<BufferApi::I_Buffer> buffer;
};

// Names come in the order of the map, so the expected lists in the tests have to be written in
// sorted order.
std::vector<std::string> keysOf(const BufferApi::AttributeMap& attributes)
{
    std::vector<std::string> keys;
    for (const auto& entry : attributes)
        keys.push_back(entry.first);
    return keys;
}

// The class and message of the failure of call, or "none".
std::string failureOf(const std::function<void()>& call)
{
    // The two specific classes are caught ahead of RTE::Exception so that the prefix tells them
    // apart. An exception of another type passes through and fails the test.
    try {
        call();
    } catch (const RTE::VerificationFailed& e) {
        return std::string("VerificationFailed: ") + e.what();
    } catch (const RTE::InvalidArgumentError& e) {
        return std::string("InvalidArgumentError: ") + e.what();
    } catch (const RTE::Exception& e) {
        return std::string("Exception: ") + e.what();
    }
    return "none";
}

BufferApi::I_PlaneBase* planeOf(const BufferApi::I_AttributeBase* attribute)
{
    // A pointer dynamic_cast gives null both for a null attribute and for one of another type, so
    // callers need a single check.
    const auto* plane = dynamic_cast<const BufferApi::I_AttributePlane*>(attribute);
    return plane ? plane->GetPlane() : nullptr;
}

// One value to store, the form it must take in the buffer and what reading must return. For
// scalars readBack differs in type from value, because the text is all that is kept.
struct Write
{
    const char* label;
    AttributeValue value;
    BufferApi::E_AttributeType attributeType;
    BufferApi::E_DataType planeType; // DT_UNKNOWN for a text attribute
    // Looked at for planes alone; text cases carry 0 here.
    unsigned width;
    AttributeValue readBack;
};

void PrintTo(const Write& c, std::ostream* os)
{
    *os << c.label;
}

class Writes : public BufferView, public ::testing::WithParamInterface<Write>
{
};

TEST_P(Writes, StoreScalarsAsTextAndListsAsOneRowPlanes)
{
    const Write& c = GetParam();
    // The same write is tried on the buffer and on a frame. The maps are held by pointer so that
    // they show the attribute created later in the loop.
    const std::vector<std::pair<BufferAttributes, const BufferApi::AttributeMap*>> targets = {
        {BufferAttributes(*buffer), &buffer->GetAttributes()}, {BufferAttributes(frame(1)), &frame(1).GetAttributes()}};
    // The view is copied out of the pair; writing through the copy still lands in the buffer or
    // frame it was made for.
    for (auto [view, attributes] : targets) {
        view.setAttributeValue("Entry", c.value);
        // Stops the test here if nothing was stored, because at() below would throw on a missing
        // name.
        ASSERT_EQ(attributes->count("Entry"), 1u);
        const BufferApi::I_AttributeBase* stored = attributes->at("Entry");
        EXPECT_EQ(stored->GetType(), c.attributeType);
        if (c.attributeType == BufferApi::AT_PLANE) {
            const BufferApi::I_PlaneBase* plane = planeOf(stored);
            ASSERT_NE(plane, nullptr);
            EXPECT_EQ(plane->GetDataType(), c.planeType);
            EXPECT_EQ(plane->GetWidth(), c.width);
            EXPECT_EQ(plane->GetHeight(), 1u);
        }
        const AttributeValue read = view.attributeValue("Entry");
        // Comparing the text alone would not do: an int list and a double list can print the same,
        // so the type is checked as well.
        EXPECT_EQ(read.GetType(), c.readBack.GetType());
        EXPECT_EQ(read.toStdString(), c.readBack.toStdString());
    }
}

// The UInt64 case is the largest 64-bit value and would be spoiled by a detour through a signed or
// floating type. 65535 does the same job for 16 bits. The empty list still makes a plane, of width
// 0, because its data type is what tells a reader which kind of list it was.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Writes,
    ::testing::Values(
        Write{"Int32", AttributeValue(5), BufferApi::AT_STRING, BufferApi::DT_UNKNOWN, 0, AttributeValue("5")},
        Write{"Double", AttributeValue(-2.5), BufferApi::AT_STRING, BufferApi::DT_UNKNOWN, 0, AttributeValue("-2.5")},
        Write{"UInt64", AttributeValue(18446744073709551615ull), BufferApi::AT_STRING, BufferApi::DT_UNKNOWN, 0,
              AttributeValue("18446744073709551615")},
        Write{"QString", AttributeValue(QStringLiteral("a b")), BufferApi::AT_STRING, BufferApi::DT_UNKNOWN, 0,
              AttributeValue("a b")},
        Write{"DoubleList", AttributeValue(std::vector<double>{1.5, 2, 0.125}), BufferApi::AT_PLANE,
              BufferApi::DT_DOUBLE, 3, AttributeValue(std::vector<double>{1.5, 2, 0.125})},
        Write{"FloatList", AttributeValue(std::vector<float>{0.5f}), BufferApi::AT_PLANE, BufferApi::DT_FLOAT, 1,
              AttributeValue(std::vector<float>{0.5f})},
        Write{"Int32List", AttributeValue(std::vector<int>{-1, 7}), BufferApi::AT_PLANE, BufferApi::DT_INT32, 2,
              AttributeValue(std::vector<int>{-1, 7})},
        Write{"UInt16List", AttributeValue(std::vector<unsigned short>{65535, 0, 3, 4}), BufferApi::AT_PLANE,
              BufferApi::DT_WORD, 4, AttributeValue(std::vector<unsigned short>{65535, 0, 3, 4})},
        Write{"EmptyDoubleList", AttributeValue(std::vector<double>{}), BufferApi::AT_PLANE, BufferApi::DT_DOUBLE, 0,
              AttributeValue(std::vector<double>{})}));

TEST_F(BufferView, NumberReadsBackAsTextThatConvertsToTheNumber)
{
    BufferAttributes view(*buffer);
    view.setAttributeValue("Count", 5);
    const auto* text = dynamic_cast<BufferApi::I_Attribute<QString>*>(buffer->GetAttribute("Count"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Get(), QStringLiteral("5"));
    EXPECT_EQ(view.attributeValue("Count").GetType(), AttributeValue::String);
    // The number is not lost, merely kept as text: asking for an int converts "5" back to 5.
    EXPECT_EQ(view.attributeValue("Count").value<int>(), 5);
}

TEST_F(BufferView, ListOverAPlaneResizesItOnlyWhenTheKindMatches)
{
    BufferAttributes view(*buffer);
    view.setAttributeValue("L", std::vector<float>{1, 2, 3});
    // Same element type, so the plane grows from 3 to 5 instead of being refused.
    view.setAttributeValue("L", std::vector<float>{1, 2, 3, 4, 5});
    EXPECT_EQ(planeOf(buffer->GetAttribute("L"))->GetWidth(), 5u);
    EXPECT_EQ(view.attributeValue("L").toStdString(), "1,2,3,4,5");

    EXPECT_EQ(failureOf([&] { view.setAttributeValue("L", std::vector<double>{9, 9}); }),
              "VerificationFailed: Not convertible");
    // The type has to be checked before the resize. In the other order the width would already be
    // 2 here and three of the old values would be gone.
    EXPECT_EQ(planeOf(buffer->GetAttribute("L"))->GetWidth(), 5u);
    EXPECT_EQ(view.attributeValue("L").toStdString(), "1,2,3,4,5");

    view.setAttributeValue("L", std::vector<float>{8, 9});
    EXPECT_EQ(view.attributeValue("L").toStdString(), "8,9");
    // Emptying a list keeps the attribute: the plane shrinks to width 0 and still reads as a float
    // list with no elements.
    view.setAttributeValue("L", std::vector<float>{});
    EXPECT_EQ(planeOf(buffer->GetAttribute("L"))->GetWidth(), 0u);
    EXPECT_EQ(view.attributeValue("L").GetType(), AttributeValue::FloatList);
    EXPECT_EQ(view.attributeValue("L").Count(), 0u);
}

// An existing attribute "X" that a write must not replace, with the exact failure text for writing
// and for reading. The two are separate because many types refuse a write but can still be read.
struct Refusal
{
    const char* label;
    std::function<void(BufferApi::I_Buffer&)> prepare; // makes the attribute "X"
    AttributeValue written;
    std::string writeFailure;
    std::string readFailure; // "none" when reading works
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.label;
}

class Refusals : public BufferView, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(Refusals, LeaveTheAttributeAsItWas)
{
    const Refusal& c = GetParam();
    c.prepare(*buffer);
    BufferAttributes view(*buffer);
    // Some prepared planes cannot be read at all. For those the text stays empty, and the
    // comparison at the end is skipped.
    const std::string before = failureOf([&] { (void)view.attributeValue("X"); }) == "none"
                                   ? view.attributeValue("X").toStdString()
                                   : std::string();
    // The type is compared too, as it reveals an attribute that was dropped and created anew, even
    // where its value cannot be read.
    const BufferApi::E_AttributeType typeBefore = buffer->GetAttribute("X")->GetType();

    EXPECT_EQ(failureOf([&] { view.setAttributeValue("X", c.written); }), c.writeFailure);
    EXPECT_EQ(failureOf([&] { (void)view.attributeValue("X"); }), c.readFailure);
    ASSERT_NE(buffer->GetAttribute("X"), nullptr);
    EXPECT_EQ(buffer->GetAttribute("X")->GetType(), typeBefore);
    if (c.readFailure == "none") {
        EXPECT_EQ(view.attributeValue("X").toStdString(), before);
    }
}

void textX(BufferApi::I_Buffer& b)
{
    // Casting to a reference throws if the new attribute does not hold a QString, so a wrong setup
    // cannot pass unnoticed.
    dynamic_cast<BufferApi::I_Attribute<QString>&>(*b.CreateAttribute("X", BufferApi::AT_STRING)).Set("a");
}

void doubleX(BufferApi::I_Buffer& b)
{
    b.CreateAttribute("X", BufferApi::AT_DOUBLE);
}

std::function<void(BufferApi::I_Buffer&)> planeX(BufferApi::E_DataType type, unsigned width, unsigned height)
{
    // Captures by value, since the returned function runs long after this call and its parameters
    // have ended.
    return [=](BufferApi::I_Buffer& b) { b.CreateAttributePlane("X", width, height, type); };
}

// An attribute is never turned into another type to make room for a value: text refuses lists,
// planes refuse scalars, and AT_DOUBLE refuses both. The double cases count as readable because
// the value comes back as null without a failure. In TwoRowPlane the width of 3 fits the list, so
// it is the second row alone that causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"ListOverText", textX, AttributeValue(std::vector<int>{1}),
                "Exception: Can't assign list attribute to AT_STRING", "none"},
        Refusal{"ScalarOverPlane", planeX(BufferApi::DT_INT32, 2, 1), AttributeValue(3),
                "Exception: Can't assign scalar attribute to AT_PLANE", "none"},
        Refusal{"TextOverDouble", doubleX, AttributeValue("t"),
                "Exception: Can't assign to unsupported attribute types", "none"},
        Refusal{"ListOverDouble", doubleX, AttributeValue(std::vector<double>{1}),
                "Exception: Can't assign to unsupported attribute types", "none"},
        Refusal{"BytePlane", planeX(BufferApi::DT_BYTE, 2, 1), AttributeValue(std::vector<int>{1, 2}),
                "Exception: Can't assign AttributeValue object to DT_BYTE plane.",
                "Exception: Can't create AttributeValue object from DT_BYTE plane."},
        Refusal{"RgbPlane", planeX(BufferApi::DT_RGB, 2, 1), AttributeValue(std::vector<int>{1, 2}),
                "Exception: Can't assign AttributeValue object to DT_RGB plane.",
                "Exception: Can't create AttributeValue object from DT_RGB plane."},
        Refusal{"UInt32Plane", planeX(BufferApi::DT_UINT32, 2, 1), AttributeValue(std::vector<int>{1, 2}),
                "Exception: Unsupported plane type", "Exception: Unsupported plane type"},
        Refusal{"TwoRowPlane", planeX(BufferApi::DT_DOUBLE, 3, 2), AttributeValue(std::vector<double>{1, 2, 3}),
                "VerificationFailed: Invalid plane y-size", "none"}));

TEST_F(BufferView, ValueOfAnUnknownKindCreatesNothing)
{
    // Deserialising accepts the type id 99 without complaint, which yields a value of a type that
    // no constructor used in these tests produces.
    Storage::SettingsStringBasedDocument document;
    const std::shared_ptr<Storage::Settings> node = document.CreateNode(QStringLiteral("Value"));
    node->Set(QStringLiteral("TypeId"), 99);
    node->Set(QStringLiteral("ValueId"), QStringLiteral("1"));
    AttributeValue unknown;
    unknown.DeserializeFrom(*node);

    BufferAttributes view(*buffer);
    EXPECT_EQ(failureOf([&] { view.setAttributeValue("U", unknown); }), "Exception: Unknown AttributeValue::type");
    // The type must be looked at before an attribute is created, or an empty "U" would be left
    // behind.
    EXPECT_TRUE(view.isEmpty());
}

// Writing to such a plane fails, but reading does not: its 3 x 2 elements are passed over and an
// empty list of doubles is returned.
TEST_F(BufferView, TwoRowPlaneReadsAsAnEmptyListOfItsKind)
{
    buffer->CreateAttributePlane("P", 3, 2, BufferApi::DT_DOUBLE);
    const AttributeValue read = BufferAttributes(*buffer).attributeValue("P");
    EXPECT_EQ(read.GetType(), AttributeValue::DoubleList);
    EXPECT_EQ(read.Count(), 0u);
}

TEST_F(BufferView, UnconvertedTypesAreThereButReadAsNull)
{
    buffer->CreateAttribute("D", BufferApi::AT_DOUBLE);
    buffer->CreateAttribute("S", BufferApi::AT_SCALE);
    // Created without a size or data type, unlike with CreateAttributePlane, and it reads as null
    // instead of failing.
    buffer->CreateAttribute("Plain", BufferApi::AT_PLANE);
    BufferAttributes view(*buffer);
    view.setAttributeValue("T", "t");

    // A caller that wants to know whether a name exists has to ask contains, because a null value
    // does not mean that the attribute is absent.
    EXPECT_TRUE(view.contains("D"));
    EXPECT_TRUE(view.attributeValue("D").IsNull());
    EXPECT_TRUE(view.attributeValue("Plain").IsNull());
    std::vector<std::string> listed;
    for (const Attribute& a : view.toStdVector())
        listed.push_back(a.name + (a.value.IsNull() ? "=null" : "=" + a.value.toStdString()));
    EXPECT_EQ(listed, (std::vector<std::string>{"D=null", "Plain=null", "S=null", "T=t"}));

    // Null values do not make it into a container, so of the four listed attributes only "T" is
    // carried over.
    const AttributesContainer copy(view);
    EXPECT_FALSE(copy.contains("D"));
    EXPECT_EQ(copy.size(), 1u);
}

// The name prefix decides here, not the type: an AT_DOUBLE attribute called "D" is listed with a
// null value, while this one is left out of the list. An empty list is therefore no proof of an
// empty buffer.
TEST_F(BufferView, TypedScalarsCountAsPresentButAreNotListed)
{
    buffer->CreateAttribute("TS:Exposure", BufferApi::AT_DOUBLE);
    const BufferAttributes view(*buffer);
    EXPECT_FALSE(view.isEmpty());
    EXPECT_TRUE(view.toStdVector().empty());
}

TEST_F(BufferView, EmptyNameIsRefused)
{
    BufferAttributes view(*buffer);
    EXPECT_EQ(failureOf([&] { view.setAttributeValue("", 1); }), "InvalidArgumentError: Empty name");
    EXPECT_EQ(failureOf([&] { (void)view.contains(""); }), "InvalidArgumentError: Empty name");
    EXPECT_EQ(failureOf([&] { view.remove(""); }), "InvalidArgumentError: Empty name");
    // The two reading calls end their message with a full stop and the others do not; both texts
    // are compared exactly.
    EXPECT_EQ(failureOf([&] { (void)view.attributeValue(""); }), "InvalidArgumentError: Empty name.");
    EXPECT_EQ(failureOf([&] { (void)view.attribute(""); }), "InvalidArgumentError: Empty name.");
    EXPECT_TRUE(buffer->GetAttributes().empty());
}

// Buffer attributes and frame attributes named so that a digit-resolving removal would mix them up.
class BufferRemoval : public BufferView
{
protected:
    BufferRemoval()
    {
        BufferAttributes global(*buffer);
        // Each attribute has its own name as value, so a test can tell an untouched one from one
        // that was overwritten or mixed up. The buffer has no plain "Exposure", but the frames do:
        // reading "Exposure0" as "Exposure" of frame 0 would hit the wrong attribute.
        for (const char* name : {"Setup", "Setup.Mode", "SetupX", "Exposure0", "Exposure0.Unit"})
            global.setAttributeValue(name, std::string(name));
        for (unsigned i = 0; i < 2; ++i) {
            BufferAttributes view(frame(i));
            for (const char* name : {"Setup", "Setup.Mode", "Exposure", "Exposure0"})
                view.setAttributeValue(name, std::string(name));
        }
    }
};

// In the buffer both "Setup" and "Setup.Mode" go, while "SetupX" stays because a child needs the
// dot after the name. In the frames "Setup" itself stays and just "Setup.Mode" goes.
TEST_F(BufferRemoval, NameGoesFromTheBufferAndItsChildrenFromEveryFrame)
{
    BufferAttributes(*buffer).remove("Setup");
    EXPECT_EQ(keysOf(buffer->GetAttributes()), (std::vector<std::string>{"Exposure0", "Exposure0.Unit", "SetupX"}));
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(keysOf(frame(i).GetAttributes()), (std::vector<std::string>{"Exposure", "Exposure0", "Setup"}));
}

// One way to get rid of "Exposure0"; all ways must end in the same state.
struct ExactRemoval
{
    const char* label;
    std::function<void(BufferAttributes&)> remove;
};

void PrintTo(const ExactRemoval& c, std::ostream* os)
{
    *os << c.label;
}

class ExactRemovals : public BufferRemoval, public ::testing::WithParamInterface<ExactRemoval>
{
};

TEST_P(ExactRemovals, NameEndingInDigitsRemovesExactlyThatBufferAttribute)
{
    BufferAttributes view(*buffer);
    GetParam().remove(view);
    // The child "Exposure0.Unit" is gone along with its parent. Frame 0 keeps both "Exposure" and
    // its own "Exposure0", as the digit is part of the name and not a frame number.
    EXPECT_EQ(keysOf(buffer->GetAttributes()), (std::vector<std::string>{"Setup", "Setup.Mode", "SetupX"}));
    EXPECT_EQ(keysOf(frame(0).GetAttributes()),
              (std::vector<std::string>{"Exposure", "Exposure0", "Setup", "Setup.Mode"}));
}

// Storing a null value has to act as a removal and must not leave an attribute that holds nothing.
INSTANTIATE_TEST_SUITE_P(
    Ways, ExactRemovals,
    ::testing::Values(ExactRemoval{"Remove", [](BufferAttributes& v) { v.remove("Exposure0"); }},
                      ExactRemoval{"StoreNull",
                                   [](BufferAttributes& v) { v.setAttribute(Attribute{"Exposure0", AttributeValue()}); }}));

TEST_F(BufferRemoval, MergeWithOverwriteReplacesTheBufferAttributeOnly)
{
    AttributesContainer incoming;
    incoming.setAttributeValue("Exposure0", 7);
    BufferAttributes view(*buffer);
    // With true an existing name is replaced. The old "Exposure0" has to give way to 7 without
    // "Exposure" in frame 0 being touched.
    view.merge(incoming, true);
    EXPECT_EQ(view.attributeValue("Exposure0").toStdString(), "7");
    EXPECT_EQ(BufferAttributes(frame(0)).attributeValue("Exposure").toStdString(), "Exposure");
}

TEST_F(BufferRemoval, PatternRemovesFromBufferAndFrames)
{
    // A pattern reaches further than a plain name: "SetupX" matches as well, and the frames lose
    // "Setup" itself, not just its children.
    BufferAttributes(*buffer).remove("Set*");
    EXPECT_EQ(keysOf(buffer->GetAttributes()), (std::vector<std::string>{"Exposure0", "Exposure0.Unit"}));
    EXPECT_EQ(keysOf(frame(1).GetAttributes()), (std::vector<std::string>{"Exposure", "Exposure0"}));
}

TEST_F(BufferRemoval, FrameViewRemovesOnlyFromItsFrame)
{
    BufferAttributes(frame(0)).remove("Setup");
    // Both the name and its child leave this frame, unlike a removal through the buffer view,
    // which would spare the frame's own "Setup".
    EXPECT_EQ(keysOf(frame(0).GetAttributes()), (std::vector<std::string>{"Exposure", "Exposure0"}));
    EXPECT_EQ(keysOf(frame(1).GetAttributes()),
              (std::vector<std::string>{"Exposure", "Exposure0", "Setup", "Setup.Mode"}));
    // All five attributes of the buffer remain, so removal does not travel upwards from a frame.
    EXPECT_EQ(buffer->GetAttributes().size(), 5u);
}

TEST_F(BufferView, ClearOfABufferViewLeavesTheFrames)
{
    BufferAttributes(*buffer).setAttributeValue("A", 1);
    BufferAttributes(frame(0)).setAttributeValue("B", 2);
    // Clearing stops at the buffer's own attributes, although removing by pattern goes on into the
    // frames.
    BufferAttributes(*buffer).clear();
    EXPECT_TRUE(BufferAttributes(*buffer).isEmpty());
    EXPECT_TRUE(BufferAttributes(frame(0)).contains("B"));
}

TEST_F(BufferView, ClonesAndCopiesSeeLaterChanges)
{
    BufferAttributes view(*buffer);
    const std::unique_ptr<Attributes> clone = view.clone();
    const BufferAttributes copy(view);
    view.setAttributeValue("Late", 1);
    // Neither the clone nor the copy is a snapshot. Code that needs one has to copy into an
    // AttributesContainer.
    EXPECT_TRUE(clone->contains("Late"));
    EXPECT_TRUE(copy.contains("Late"));
}

TEST_F(BufferView, AssignmentCopiesTheOthersAttributesThenViewsItsTarget)
{
    BufferAttributes a(frame(0));
    BufferAttributes b(frame(1));
    a.setAttributeValue("Old", 1);
    b.setAttributeValue("New", std::vector<double>{1, 2});
    // Two things happen in order: frame 0 loses "Old" and receives the attributes of frame 1, and
    // then the view itself moves over to frame 1.
    a = b;
    EXPECT_EQ(keysOf(frame(0).GetAttributes()), (std::vector<std::string>{"New"}));
    // A fresh view is needed to look at frame 0, because the assigned one no longer refers to it.
    EXPECT_EQ(BufferAttributes(frame(0)).attributeValue("New").toStdString(), "1,2");
    a.setAttributeValue("Later", 1);
    EXPECT_NE(frame(1).GetAttribute("Later"), nullptr);
    EXPECT_EQ(frame(0).GetAttribute("Later"), nullptr);
}

TEST_F(BufferView, AssignmentBetweenViewsOfOneTargetKeepsItsAttributes)
{
    BufferAttributes a(*buffer);
    const BufferAttributes b(*buffer);
    a.setAttributeValue("Keep", 1);
    // This one reads as null and the next is not listed at all, so neither would survive being
    // cleared and copied back through the view. Finding them afterwards shows that assignment
    // between views of the same target leaves the attributes in place.
    buffer->CreateAttribute("Raw", BufferApi::AT_DOUBLE);
    buffer->CreateAttribute("TS:Scalar", BufferApi::AT_INT);
    a = b;
    EXPECT_EQ(keysOf(buffer->GetAttributes()), (std::vector<std::string>{"Keep", "Raw", "TS:Scalar"}));
    EXPECT_EQ(a.attributeValue("Keep").toStdString(), "1");
}

// Names and texts leave a buffer as they went in, exactly as with an in-memory set.
struct Text
{
    const char* label;
    std::string name;
    AttributeValue value;
};

void PrintTo(const Text& c, std::ostream* os)
{
    *os << c.label;
}

class TextRoundTrips : public BufferView, public ::testing::WithParamInterface<Text>
{
};

TEST_P(TextRoundTrips, MatchTheInMemorySet)
{
    const Text& c = GetParam();
    // Serves as the reference: whatever the in-memory container returns for this name and value,
    // the buffer view has to return too.
    AttributesContainer memory;
    memory.setAttributeValue(c.name, c.value);
    BufferAttributes view(*buffer);
    view.setAttributeValue(c.name, c.value);

    ASSERT_NE(buffer->GetAttribute(c.name), nullptr);
    const std::vector<Attribute> listed = view.toStdVector();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, memory.toStdVector()[0].name);
    EXPECT_EQ(listed[0].value, memory.attributeValue(c.name));
    // Both conversions are compared, since a text may agree as a QString and still differ in its
    // bytes.
    EXPECT_EQ(listed[0].value.value<QString>(), memory.attributeValue(c.name).value<QString>());
    EXPECT_EQ(listed[0].value.value<std::string>(), memory.attributeValue(c.name).value<std::string>());
}

// The last value ends in the single byte E9, which is "é" in Latin-1 but no complete UTF-8
// sequence. Reading it as UTF-8 on the way into the buffer would damage it.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TextRoundTrips,
    ::testing::Values(Text{"Utf8NameQtText", "\xC3\xA9", AttributeValue(QStringLiteral("\u00E9"))},
                      Text{"EuroNameEuroText", "\xE2\x82\xAC", AttributeValue(QStringLiteral("\u20AC"))},
                      Text{"Utf8Bytes", "caf\xC3\xA9", AttributeValue(std::string("caf\xC3\xA9"))},
                      Text{"Latin1Bytes", "caf\xC3\xA9", AttributeValue(std::string("caf\xE9"))}));

TEST_F(BufferView, QtTextIsStoredUnchangedInTheBuffer)
{
    BufferAttributes(*buffer).setAttributeValue("\xC3\xA9", QStringLiteral("\u00E9\u20AC"));
    // The same UTF-8 bytes have to find the attribute again when the buffer is asked directly,
    // without the view.
    const auto* text = dynamic_cast<BufferApi::I_Attribute<QString>*>(buffer->GetAttribute("\xC3\xA9"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Get(), QStringLiteral("\u00E9\u20AC"));
}

} // namespace

} // namespace buffer_attributes_test_file
