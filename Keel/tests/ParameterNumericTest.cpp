/*
 * Checks how single numbers and number lists hold their value, range, step and precision, and
 * which signals they send when these change. Nodes come from the creator functions. A SignalLog
 * records signals by label in the order they arrive, and its Take hands over the names and leaves
 * the log empty for the next step, while QSignalSpy is used where the arguments matter. The two
 * families differ: a single number keeps its value inside its range by fitting or refusing,
 * whereas a list checks only element writes and lets size changes, copies and new ranges leave
 * elements outside.
 */
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace parameter_numeric_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;
using ParameterTest::SignalLog;
using Names = std::vector<std::string>;

std::shared_ptr<C_Double> MakeDouble(double value, double min, double max)
{
    // The bounds go through in the order given, so a test can pass them swapped. The name, label
    // and tooltip set here reappear in the expected dump text, and the precision of 2 is the
    // baseline for the equality test.
    return CreateDouble(q("d"), q("D"), q("a double"), ReadWrite, value, min, max, C_Double::EditorSpinBox, 2);
}

// Each property has a plain signal on a base class and a typed one on C_Double. Both are watched
// under separate labels, so a test can prove that both fire and that the plain one comes first.
void WatchDouble(SignalLog& log, const C_Double* node)
{
    log.Watch(node, &C_Node::ValueChanged, "ValueChanged()");
    log.Watch(node, &C_Double::ValueChanged, "ValueChanged(double)");
    log.Watch(node, &C_NumericValueBase::RangeChanged, "RangeChanged()");
    log.Watch(node, &C_Double::RangeChanged, "RangeChanged(range)");
    log.Watch(node, &C_NumericValueBase::StepChanged, "StepChanged()");
    log.Watch(node, &C_Double::StepChanged, "StepChanged(double)");
    log.Watch(node, &C_NumericValueBase::PrecisionChanged, "PrecisionChanged()");
    log.Watch(node, &C_Double::PrecisionChanged, "PrecisionChanged(unsigned)");
}

TEST(NumericParameter, FullCreatorOrdersTheBoundsAndChecksTheValue)
{
    // The bounds arrive as 10 and 0 and must come out as the range 0-10, with 5 accepted inside
    // it.
    auto node = CreateDouble(q("d"), q("D"), q("x"), ReadOnly, 5, 10, 0, C_Double::EditorSlider, 3);
    EXPECT_EQ(node->GetValue(), 5.0);
    EXPECT_EQ(node->GetRange(), RTE::RangeT<double>(0, 10));
    EXPECT_EQ(node->GetPrecision(), 3u);
    EXPECT_EQ(node->GetAccessMode(), ReadOnly);
    EXPECT_EQ(node->GetPreferredEditor(), q("Slider"));
    EXPECT_EQ(node->GetStep(), 1.0);

    // The message shows 0-10 although 10 and 0 were passed, so the bounds are put in order before
    // the value is checked against them.
    ExpectThrow<RTE::Exception>([] { MakeDouble(11, 10, 0); }, q("Value 11 out of range (0-10)"));
    ExpectThrow<RTE::Exception>(
        [] { CreateInteger(q("i"), q("I"), QString(), ReadWrite, -6, -5, 5, C_Integer::EditorSpinBox); },
        q("Value -6 out of range (-5-5)"));
}

TEST(NumericParameter, ShortCreatorsSpanTheWholeNumberType)
{
    auto integer = CreateInteger(q("n"), 7);
    // The range text joins the two bounds with a hyphen, so a negative minimum gives a leading
    // sign and the second hyphen is the separator.
    EXPECT_EQ(RangeToString(integer->GetRange()), q("-9223372036854775808-9223372036854775807"));
    EXPECT_EQ(integer->GetAccessMode(), ReadWrite);
    EXPECT_EQ(integer->GetPrecision(), 0u);
    EXPECT_EQ(integer->GetPreferredEditor(), q("SpinBox"));

    auto number = CreateDouble(q("d"), -1e300);
    // The minimum has to be lowest(), since min() of a double is the smallest positive normal
    // number and would shut out -1e300. The exact comparison matters because the text form below
    // keeps only six significant digits.
    EXPECT_EQ(number->GetRange(),
              RTE::RangeT<double>(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()));
    EXPECT_EQ(RangeToString(number->GetRange()), q("-1.79769e+308-1.79769e+308"));
    EXPECT_EQ(number->GetPrecision(), 2u);
}

TEST(NumericParameter, NewRangeFitsTheValueBeforeItIsAnnounced)
{
    auto node = MakeDouble(0, -100, 100);
    SignalLog log;
    WatchDouble(log, node.get());
    QSignalSpy ranges(node.get(), &C_Double::RangeChanged);

    // The value 0 lies below the new minimum and moves to 5. The value signals come before the
    // range signals, so a listener to RangeChanged already finds a value that fits.
    node->SetRange(RTE::RangeT<double>(5, 10));
    EXPECT_EQ(node->GetValue(), 5.0);
    EXPECT_EQ(log.Take(),
              (Names{"ValueChanged()", "ValueChanged(double)", "RangeChanged()", "RangeChanged(range)"}));
    ASSERT_EQ(ranges.count(), 1);
    EXPECT_EQ(ranges.at(0).at(0).value<DoubleRange>(), RTE::RangeT<double>(5, 10));

    // Setting the same range and the same value again must stay silent. The log was emptied by
    // Take, so anything found here would come from these two calls.
    node->SetRange(RTE::RangeT<double>(5, 10));
    node->SetValue(5);
    EXPECT_TRUE(log.Take().empty());

    // This time the value 5 lies above the new range and drops to the upper bound, -5.
    node->SetRange(RTE::RangeT<double>(-10, -5));
    EXPECT_EQ(node->GetValue(), -5.0);
    // The overload with two numbers orders them, so 20 and 0 become 0-20, and the value -5 then
    // rises to 0.
    node->SetRange(20, 0);
    EXPECT_EQ(node->GetRange(), RTE::RangeT<double>(0, 20));
    EXPECT_EQ(node->GetValue(), 0.0);
}

TEST(NumericParameter, RangeThatCannotHoldTheValueIsRefusedWhole)
{
    auto node = MakeDouble(5, 0, 10);
    SignalLog log;
    WatchDouble(log, node.get());
    // A range object is taken as it stands, without ordering. The value 5 is below the minimum 10
    // and is fitted to 10, which then exceeds the maximum 0; that is why the message names 10 and
    // not 5. The failure must come before anything is stored or signalled.
    ExpectThrow<RTE::Exception>([&] { node->SetRange(RTE::RangeT<double>(10, 0)); },
                                q("Value 10 out of range (10-0)"));
    EXPECT_EQ(node->GetRange(), RTE::RangeT<double>(0, 10));
    EXPECT_EQ(node->GetValue(), 5.0);
    EXPECT_TRUE(log.names.empty());
}

TEST(NumericParameter, RefusedValuesChangeNothing)
{
    auto node = MakeDouble(1, 0, 10);
    SignalLog log;
    WatchDouble(log, node.get());
    // NaN compares false with both bounds, so a check that only asked whether the value is below
    // the minimum or above the maximum would let it in.
    ExpectThrow<RTE::Exception>([&] { node->SetValue(std::nan("")); }, q("Value nan out of range (0-10)"));
    ExpectThrow<RTE::Exception>([&] { node->SetValue(10.5); }, q("Value 10.5 out of range (0-10)"));
    EXPECT_EQ(node->GetValue(), 1.0);
    EXPECT_TRUE(log.names.empty());
    // The upper bound itself belongs to the range, and this accepted write also shows that the log
    // was really connected during the refusals above.
    node->SetValue(10);
    EXPECT_EQ(log.Take(), (Names{"ValueChanged()", "ValueChanged(double)"}));
}

TEST(NumericParameter, FitToRangeClampsWithoutChanging)
{
    auto node = MakeDouble(3, 2, 8);
    // Each pair holds an input and the expected result for the range 2-8: 9 comes down to 8, 1
    // goes up to 2, and both bounds and 5 stay as they are.
    const std::pair<double, double> cases[] = {{9, 8}, {8, 8}, {5, 5}, {2, 2}, {1, 2}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(node->FitToRange(in), out) << in;
    EXPECT_EQ(node->GetValue(), 3.0);
}

TEST(NumericParameter, StepAndPrecisionNotifyOnChange)
{
    auto number = MakeDouble(0, 0, 1);
    SignalLog log;
    WatchDouble(log, number.get());
    QSignalSpy precisions(number.get(), &C_Double::PrecisionChanged);
    // Each setter is called twice with one value, and only the first call may signal. The expected
    // log therefore holds one plain and one typed name per property.
    number->SetStep(0.25);
    number->SetStep(0.25);
    number->SetPrecision(4);
    number->SetPrecision(4);
    EXPECT_EQ(log.Take(), (Names{"StepChanged()", "StepChanged(double)", "PrecisionChanged()",
                                 "PrecisionChanged(unsigned)"}));
    EXPECT_EQ(precisions.at(0).at(0).toUInt(), 4u);

    auto integer = CreateInteger(q("i"), 0);
    QSignalSpy plain(integer.get(), &C_NumericValueBase::PrecisionChanged);
    QSignalSpy steps(integer.get(), &C_Integer::StepChanged);
    integer->SetPrecision(1);
    integer->SetStep(5);
    EXPECT_EQ(plain.count(), 1);
    ASSERT_EQ(steps.count(), 1);
    EXPECT_EQ(steps.at(0).at(0).toLongLong(), 5);
}

TEST(NumericParameter, CopyValuesTakesOnlyTheValueOfTheSameKind)
{
    auto target = MakeDouble(1, 0, 10);
    // A node of another kind and an empty pointer are both ignored without an exception, unlike
    // the lists, which throw for a foreign kind.
    target->CopyValues(CreateInteger(q("i"), 5));
    target->CopyValues(nullptr);
    EXPECT_EQ(target->GetValue(), 1.0);

    auto source = MakeDouble(7, -100, 100);
    // The step is moved away from the default 1 so that a copy which took more than the value
    // would show in the target.
    source->SetStep(3);
    target->CopyValues(source);
    EXPECT_EQ(target->GetValue(), 7.0);
    EXPECT_EQ(target->GetStep(), 1.0);
    EXPECT_EQ(target->GetRange(), RTE::RangeT<double>(0, 10));

    // -50 is valid in the source's range of -100 to 100 but not in the target's 0-10. The copy is
    // checked against the target, which keeps its earlier 7.
    source->SetValue(-50);
    ExpectThrow<RTE::Exception>([&] { target->CopyValues(source); }, q("Value -50 out of range (0-10)"));
    EXPECT_EQ(target->GetValue(), 7.0);
}

TEST(NumericParameter, TextsAndEquality)
{
    EXPECT_EQ(CreateDouble(q("d"), 1234567)->toString(), q("1.23457e+06"));
    EXPECT_EQ(CreateInteger(q("i"), -42)->toString(), q("-42"));
    // The cast makes the expected variant hold a 64-bit integer rather than an int.
    EXPECT_EQ(CreateInteger(q("i"), -42)->toQVariant(), QVariant(qlonglong(-42)));
    EXPECT_EQ(MakeDouble(2.5, 0, 10)->dump(),
              "Name: d Label: D Tooltip: a double Access: ReadWrite Visibility: Visible4Customer Value: 2.5 Range: "
              "0-10 Precision: 2");

    auto a = MakeDouble(2.5, 0, 10);
    auto b = MakeDouble(2.5, 0, 10);
    EXPECT_TRUE(*a == *b);
    // For single numbers precision is part of equality, so this one change is enough to separate
    // two nodes that were equal.
    b->SetPrecision(3);
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(*a != *b);
    // An integer never equals a double, whatever its properties.
    auto integer = CreateInteger(q("d"), q("D"), q("a double"), ReadWrite, 2, 0, 10, C_Integer::EditorSpinBox);
    EXPECT_FALSE(*a == *integer);
    EXPECT_FALSE(*integer == *a);
    EXPECT_TRUE(*integer != *a);
}

TEST(NumericList, ElementWritesAreCheckedAgainstIndexAndRange)
{
    auto list = CreateDoubleList(q("l"), 3, q("L"), QString(), ReadWrite, 1, 0, 10, C_DoubleList::EditorLineEdit, 2);
    // Index 3 is the first one past a list of three elements, and the message gives the size, not
    // the last index. The value 1 is valid, so the index alone causes the refusal.
    ExpectThrow<RTE::Exception>([&] { list->SetValue(3, 1); }, q("Index 3 out of range (3)"));
    ExpectThrow<RTE::Exception>([&] { list->SetValue(0, 20); }, q("Value 20 out of range (0-10)"));
    ExpectThrow<RTE::Exception>([&] { list->GetValue(5); }, q("Index 5 out of range (3)"));
    EXPECT_EQ((*list)[0], 1.0);

    QSignalSpy values(list.get(), &C_DoubleList::ValueChanged);
    QSignalSpy plain(list.get(), &C_Node::ValueChanged);
    // The element already holds 1, so this write sends nothing. The next one sends both signals
    // once, and the typed one carries the whole list rather than the changed element.
    list->SetValue(1, 1);
    EXPECT_EQ(values.count(), 0);
    list->SetValue(1, 4);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(plain.count(), 1);
    EXPECT_EQ(values.at(0).at(0).value<std::vector<double>>(), (std::vector<double>{1, 4, 1}));
}

TEST(NumericList, SizeAndRangeNeverTestTheElements)
{
    // The bounds 10 and 0 are put in order, but the initial value 20 is stored in both elements
    // although it lies outside 0-10.
    auto list = CreateDoubleList(q("l"), 2, QString(), QString(), ReadWrite, 20, 10, 0, C_DoubleList::EditorLineEdit, 2);
    EXPECT_EQ(list->GetSize(), 2u);
    EXPECT_EQ(list->GetValue(1), 20.0);
    EXPECT_EQ(list->GetRange(), RTE::RangeT<double>(0, 10));

    SignalLog log;
    log.Watch(list.get(), &C_Node::ValueChanged, "ValueChanged()");
    log.Watch(list.get(), &C_NumericValueBase::RangeChanged, "RangeChanged()");
    log.Watch(list.get(), &C_DoubleList::RangeChanged, "RangeChanged(range)");
    // Growing from two to four elements fills only the new places with -7. The fill value is not
    // checked against the range, and no signal is sent.
    list->SetSize(4, -7);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(list->GetValue(3), -7.0);
    // Shrinking keeps the front of the list, so the fill value 0 goes unused and element 0 is
    // still 20.
    list->SetSize(1, 0);
    EXPECT_EQ(list->GetSize(), 1u);
    EXPECT_EQ(list->GetValue(0), 20.0);
    // The element 20 is not fitted to 30-40, so only the range signals appear.
    list->SetRange(RTE::RangeT<double>(30, 40));
    EXPECT_EQ(log.Take(), (Names{"RangeChanged()", "RangeChanged(range)"}));
    EXPECT_EQ(list->GetValue(0), 20.0);
}

TEST(NumericList, CopyValuesCopiesElementsAndAlwaysNotifies)
{
    auto target = CreateIntegerList(q("t"), 1, QString(), QString(), ReadWrite, 1, 0, 5, C_IntegerList::EditorLineEdit);
    auto source = CreateIntegerList(q("s"), 3, QString(), QString(), ReadWrite, 50, 0, 100, C_IntegerList::EditorLineEdit);
    QSignalSpy values(target.get(), &C_IntegerList::ValueChanged);

    // Copying a list onto itself must keep its element and still send the signal, even though
    // nothing changed.
    target->CopyValues(target);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).value<std::vector<qint64>>(), (std::vector<qint64>{1}));

    // Size and elements come from the source while the range stays the target's, which leaves the
    // value 50 in a list with range 0-5.
    target->CopyValues(source);
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(target->GetSize(), 3u);
    EXPECT_EQ(target->GetValue(2), 50);
    EXPECT_EQ(target->GetRange(), RTE::RangeT<long long>(0, 5));

    auto doubles = CreateDoubleList(q("d"), 1, QString(), QString(), ReadWrite, 0, 0, 1, C_DoubleList::EditorLineEdit, 2);
    // The two dumps are inserted by a single arg call, so percent signs inside the first text
    // could not be taken for the second placeholder.
    const QString expected = q("CopyValues: Cannot copy '%1' to '%2'")
                                 .arg(QString::fromStdString(doubles->dump()), QString::fromStdString(target->dump()));
    ExpectThrow<RTE::Exception>([&] { target->CopyValues(doubles); }, expected);
    EXPECT_EQ(target->GetSize(), 3u);
}

TEST(NumericList, EqualityIgnoresPrecisionAndDumpListsElements)
{
    auto a = CreateDoubleList(q("l"), 2, QString(), QString(), ReadWrite, 1.5, 0, 2, C_DoubleList::EditorLineEdit, 2);
    // Only the precision differs, 5 against 2, and the lists still count as equal, unlike single
    // numbers.
    auto b = CreateDoubleList(q("l"), 2, QString(), QString(), ReadWrite, 1.5, 0, 2, C_DoubleList::EditorLineEdit, 5);
    EXPECT_TRUE(*a == *b);
    b->SetSize(3, 1.5);
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(*a != *b);
    EXPECT_EQ(a->dump(), "Name: l Label:  Tooltip:  Access: ReadWrite Visibility: Visible4Customer Value: 1.5 1.5 "
                         "Range: 0-2 Precision: 2");
    // With no elements, one space remains between the value label and the range.
    a->SetSize(0, 0);
    EXPECT_NE(a->dump().find("Value: Range: 0-2"), std::string::npos);
}

} // namespace

} // namespace parameter_numeric_test_file
