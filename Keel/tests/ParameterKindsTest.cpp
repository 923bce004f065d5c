/*
 * Runs the text, text list, bool, list and action parameters through setters, copies, dumps and
 * refused calls. Small makers fill in the fixed arguments, so a test names only the value that
 * matters, and signal spies count the notifications. Setters stay silent when the value is equal,
 * while copying differs from kind to kind. The list is the most involved: it owns other nodes,
 * passes its signal switch on to them and rebuilds them through an allocator when it copies.
 */
#include "Keel/Parameter/C_Action.h"
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_List.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <QSignalSpy>

#include <stdexcept>

namespace parameter_kinds_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;
using ParameterTest::SignalLog;
using Names = std::vector<std::string>;
using Texts = std::vector<QString>;

std::shared_ptr<C_Text> MakeText(const char* value)
{
    return CreateText(q("t"), q("T"), QString(), ReadWrite, q(value), C_Text::EditorLineEdit);
}

// Each of the size elements starts out as the given value; a size of 0 gives a list without
// elements.
std::shared_ptr<C_TextList> MakeTextList(std::size_t size, const char* value)
{
    return CreateTextList(q("l"), size, QString(), QString(), ReadWrite, q(value), C_TextList::EditorListView);
}

TEST(TextParameter, ValueSignalsAndCopies)
{
    auto text = MakeText("a");
    EXPECT_EQ(text->toString(), q("a"));
    EXPECT_EQ(text->toQVariant(), QVariant(q("a")));
    QSignalSpy values(text.get(), &C_Text::ValueChanged);
    // Writing the equal "a" is no change, so the count of 1 below belongs to "b" alone.
    text->SetValue(q("a"));
    text->SetValue(q("b"));
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toString(), q("b"));

    text->CopyValues(MakeText("c"));
    EXPECT_EQ(text->GetValue(), q("c"));
    auto flag = CreateBool(q("f"), true);
    // Text names both nodes by their full dumps, source first, where the other kinds only report
    // the failed cast. The text is built before the call because it contains the current value
    // "c".
    const QString expected = q("CopyValues: Cannot copy '%1' to '%2'")
                                 .arg(QString::fromStdString(flag->dump()), QString::fromStdString(text->dump()));
    ExpectThrow<RTE::Exception>([&] { text->CopyValues(flag); }, expected);
    EXPECT_EQ(text->GetValue(), q("c"));
    EXPECT_EQ(text->dump(), "Name: t Label: T Tooltip:  Access: ReadWrite Visibility: Visible4Customer Value: c");
}

TEST(TextList, ValuesToStringSplitsAtEverySpace)
{
    struct Case
    {
        std::string text;
        Texts values;
    };
    // Two spaces enclose an empty text, so "a  b" splits into three values, and joining them with
    // single spaces gives the same string back. The empty string becomes one empty value, not an
    // empty list.
    const Case cases[] = {{"a  b", {q("a"), q(""), q("b")}}, {"", {q("")}}, {"x y", {q("x"), q("y")}}};
    auto list = MakeTextList(0, "");
    for (const Case& c : cases) {
        list->ValuesToString(c.text);
        EXPECT_EQ(list->GetValues(), c.values) << c.text;
        EXPECT_EQ(list->ValuesToString(), c.text);
    }
    // A list with no elements also reads as an empty string, so the string alone cannot tell it
    // from a list with one empty element.
    list->SetSize(0, QString());
    EXPECT_EQ(list->ValuesToString(), "");
}

TEST(TextList, SettersNotifyOnlyOnChange)
{
    auto list = MakeTextList(3, "x");
    EXPECT_EQ(list->GetValues(), (Texts{q("x"), q("x"), q("x")}));
    // Reading beyond the end gives a null string; writing there throws, as the index 3 shows
    // below.
    EXPECT_EQ(list->GetValue(5), QString());
    QSignalSpy values(list.get(), &C_TextList::ValueChanged);
    list->SetValues({q("x"), q("x"), q("x")});
    list->SetValue(1, q("x"));
    EXPECT_EQ(values.count(), 0);
    // The setter takes value and index in either order; the types pick the overload.
    list->SetValue(q("y"), 1);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).value<std::vector<QString>>(), (Texts{q("x"), q("y"), q("x")}));
    ExpectThrow<RTE::Exception>([&] { list->SetValue(3, q("z")); }, q("Index 3 out of range (3)"));

    // Unlike the setters, CopyValues does not compare first: copying the list onto itself still
    // raises the count to 2.
    list->CopyValues(list);
    EXPECT_EQ(values.count(), 2);
    // The size is copied too, so three elements shrink to one.
    list->CopyValues(MakeTextList(1, "z"));
    EXPECT_EQ(list->GetValues(), (Texts{q("z")}));
    ExpectThrow<RTE::Exception>([&] { list->CopyValues(MakeText("a")); }, q("Cannot cast Text to TextList."));
}

TEST(BoolParameter, CreatorsTextsAndCopies)
{
    auto flag = CreateBool(q("b"), true);
    EXPECT_EQ(flag->GetAccessMode(), ReadWrite);
    EXPECT_TRUE(flag->GetValue());
    EXPECT_EQ(flag->GetPreferredEditor(), q("CheckBox"));
    EXPECT_EQ(flag->toString(), q("true"));
    EXPECT_EQ(flag->dump(), "Name: b Label:  Tooltip:  Access: ReadWrite Visibility: Visible4Customer Value: true");

    QSignalSpy values(flag.get(), &C_Bool::ValueChanged);
    // Only the copy of false changes the value, so the two calls together give one signal.
    flag->SetValue(true);
    flag->CopyValues(CreateBool(q("c"), false));
    ASSERT_EQ(values.count(), 1);
    EXPECT_FALSE(values.at(0).at(0).toBool());
    EXPECT_EQ(flag->toString(), q("false"));
    ExpectThrow<RTE::Exception>([&] { flag->CopyValues(MakeText("a")); }, q("Cannot cast Text to Bool."));
}

// Append takes finished nodes; the allocator comes into play in CopyValues, which needs an empty
// node for each source item. The default makes an integer without a name.
std::shared_ptr<C_List> MakeList(C_List::Allocator allocator = [] { return CreateInteger(QString(), 0); })
{
    return CreateList(q("list"), q("List"), QString(), std::move(allocator), C_List::EditorListView);
}

TEST(ListParameter, AppendNotifiesEraseDoesNot)
{
    auto list = MakeList();
    EXPECT_EQ(list->GetAccessMode(), UndefinedAccessMode);
    QSignalSpy changes(list.get(), &C_Node::ValueChanged);
    // An empty list has nothing to clear and stays silent. The same call at the end of the test,
    // with one item left, raises the count from 2 to 3.
    list->Clear();
    EXPECT_EQ(changes.count(), 0);
    list->Append(CreateInteger(q("a"), 1));
    list->Append(CreateInteger(q("b"), 2));
    EXPECT_EQ(changes.count(), 2);
    // With two items, 2 is the first invalid index. Reading and erasing refuse it with different
    // exception types, and the length stays 2.
    ExpectThrow<RTE::Exception>([&] { list->GetAt(2); }, q("Index 2 is out of range."));
    ExpectThrow<RTE::VerificationFailed>([&] { list->EraseAt(2); }, q("Invalid index"));
    ExpectThrow<RTE::VerificationFailed>([&] { list->Append(nullptr); }, q("Cannot append an empty list item."));
    EXPECT_EQ(list->GetLength(), 2u);

    // Each item is written as its index in brackets and its own dump, followed by a space, so the
    // text ends with one.
    EXPECT_EQ(list->dump(), "Name: list Label: List Tooltip:  Access: UndefinedAccesMode Visibility: Visible4Customer "
                            "[0]" + list->GetAt(0)->dump() + " [1]" + list->GetAt(1)->dump() + " ");
    list->EraseAt(0);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(list->GetAt(0)->GetName(), q("b"));
    list->Clear();
    EXPECT_EQ(changes.count(), 3);
}

TEST(ListParameter, SignalsReachTheItems)
{
    auto list = MakeList();
    auto item = CreateInteger(q("a"), 1);
    list->Append(item);
    list->EnableSignals(false);
    EXPECT_FALSE(item->AreSignalsEnabled());
    EXPECT_FALSE(list->AreSignalsEnabled());
    // Only the item is switched on here, yet the list reports enabled again: its answer depends on
    // its items.
    item->EnableSignals(true);
    EXPECT_TRUE(list->AreSignalsEnabled());

    list->EnableSignals(true);
    SignalLog log;
    log.Watch(list.get(), &C_Node::ValueChanged, "list");
    log.Watch(item.get(), &C_Node::ValueChanged, "item");
    log.Watch(item.get(), &C_Integer::ValueChanged, "item value");
    // The list emits first and then has its item notify, which sends the base signal before the
    // typed one.
    list->NotifyEvent();
    EXPECT_EQ(log.names, (Names{"list", "item", "item value"}));
}

TEST(ListParameter, CopyValuesRebuildsItemsWithTheAllocator)
{
    auto source = MakeList();
    for (long long v : {3, 4, 5})
        source->Append(CreateInteger(q("x"), v));
    auto target = MakeList();
    target->Append(CreateInteger(q("old"), 9));
    QSignalSpy changes(target.get(), &C_Node::ValueChanged);
    // The old item with 9 is dropped. For each of 3, 4 and 5 the allocator supplies a new node
    // that takes over the value only, and the list emits no signal for it.
    target->CopyValues(source);
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(target->GetLength(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_NE(target->GetAt(i), source->GetAt(i));
        EXPECT_EQ(CastToInteger(target->GetAt(i))->GetValue(), static_cast<long long>(3 + i));
        EXPECT_EQ(target->GetAt(i)->GetName(), QString());
    }
    // The values match, but the source items are named "x" and the copies have no name, so the
    // lists differ.
    EXPECT_FALSE(*target == *source);

    ExpectThrow<RTE::Exception>([&] { target->CopyValues(MakeText("a")); }, q("Cannot cast Text to List."));
    // A missing allocator is refused even though this list is empty and copies from itself.
    auto noAllocator = MakeList({});
    ExpectThrow<RTE::VerificationFailed>([&] { noAllocator->CopyValues(noAllocator); },
                                         q("Allocator for list entry is NULL."));
    // An allocator that returns null is noticed when an item is needed, so the source here must
    // have items.
    auto emptyItems = MakeList([] { return std::shared_ptr<C_Node>(); });
    ExpectThrow<RTE::VerificationFailed>([&] { emptyItems->CopyValues(source); },
                                         q("Allocator for list entry returned no item."));
}

TEST(ListParameter, EqualityComparesItemsInOrder)
{
    auto a = MakeList();
    auto b = MakeList();
    a->Append(CreateInteger(q("x"), 1));
    b->Append(CreateInteger(q("x"), 1));
    // The items are separate objects; equality looks at their contents.
    EXPECT_TRUE(*a == *b);
    b->Append(CreateInteger(q("y"), 1));
    EXPECT_TRUE(*a != *b);
}

// Counts first and throws afterwards if asked to, so calls includes the failed runs.
class CountingCallback : public I_ActionCallback
{
public:
    void OnExecute() override
    {
        ++calls;
        if (fail)
            throw std::runtime_error("callback failed");
    }
    int calls = 0;
    bool fail = false;
};

TEST(ActionParameter, ExecuteRunsTheCallbackThenNotifies)
{
    auto action = CreateAction(q("go"), q("Go"), QString(), ReadWrite, C_Action::EditorPushButton);
    // A new action needs a callback and has none, so Execute throws and emits nothing.
    EXPECT_FALSE(action->IsExecutable());
    EXPECT_TRUE(action->NeedsCallback());
    QSignalSpy changes(action.get(), &C_Node::ValueChanged);
    ExpectThrow<RTE::Exception>([&] { action->Execute(); }, q("Action is not executable: ") + q(action->dump().c_str()));
    EXPECT_EQ(changes.count(), 0);
    // Without that need the action runs with no callback at all and still notifies.
    action->SetNeedsCallback(false);
    action->Execute();
    EXPECT_EQ(changes.count(), 1);

    auto callback = std::make_shared<CountingCallback>();
    action->SetCallback(callback);
    // Setting the same callback again is no change: the pair raises the count only from 1 to 2.
    action->SetCallback(callback);
    EXPECT_EQ(changes.count(), 2);
    action->Execute();
    EXPECT_EQ(callback->calls, 1);
    EXPECT_EQ(changes.count(), 3);
    callback->fail = true;
    EXPECT_THROW(action->Execute(), std::runtime_error);
    // The exception passes through Execute before the notification is reached, so the count stays
    // at 3.
    EXPECT_EQ(changes.count(), 3);
}

TEST(ActionParameter, CopiesShareTheCallback)
{
    auto source = CreateAction(q("go"), QString(), QString(), ReadWrite, C_Action::EditorPushButton);
    auto target = CreateAction(q("go"), QString(), QString(), ReadWrite, C_Action::EditorPushButton);
    target->SetNeedsCallback(false);
    source->SetCallback(std::make_shared<CountingCallback>());
    EXPECT_FALSE(*target == *source);
    target->CopyValues(source);
    EXPECT_TRUE(*target == *source);
    // CopyValues hands over the callback but not the need for one: the target keeps its false
    // while a new action has true. Equality ignores this difference as well.
    EXPECT_FALSE(target->NeedsCallback());
    ExpectThrow<RTE::Exception>([&] { target->CopyValues(MakeText("a")); }, q("Cannot cast Text to Action."));
}

} // namespace

} // namespace parameter_kinds_test_file
