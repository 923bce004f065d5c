/*
 * Checks what parameters have in common through their base node: default state, dump text, signal
 * order, the switch that silences signals, equality and the names known to Qt's type system. A
 * bare subclass shows the base alone, while text, double and bool nodes show it at work in real
 * kinds. Signal names are logged and compared as a sequence, so a test fixes their order as well
 * as their number. A signal is expected only when a setter really changes something.
 */
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <QMetaType>
#include <QSignalSpy>

#include <sstream>

namespace parameter_node_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::q;
using ParameterTest::SignalLog;

// The node base as it is, without a kind of its own.
class PlainNode : public C_Node
{
public:
    PlainNode() = default;
    // Does nothing, like the override below, so whatever the tests observe comes from the base.
    void CopyValues(std::shared_ptr<C_Node>) override {}

protected:
    void NotifyValueChangedWithValue() override {}
};

// What the stream operator of the enumeration writes for the number.
template <class E>
std::string TextForm(int value)
{
    std::ostringstream stream;
    // The cast also lets numbers without an enumerator through, such as 7 or -1, to reach the
    // operator's fallback text.
    stream << static_cast<E>(value);
    return stream.str();
}

TEST(ParameterNode, FreshNodeIsUndefinedAndVisibleToCustomers)
{
    const PlainNode node;
    EXPECT_EQ(node.GetAccessMode(), UndefinedAccessMode);
    EXPECT_EQ(node.GetVisibilityLevel(), Visible4Customer);
    EXPECT_TRUE(node.AreSignalsEnabled());
    EXPECT_EQ(node.GetTypeName(), q("Node"));
    EXPECT_EQ(node.toString(), QString());
    EXPECT_EQ(node.dump(), "Name:  Label:  Tooltip:  Access: UndefinedAccesMode Visibility: Visible4Customer");
}

TEST(ParameterNode, DumpWritesTextsAsLatin1)
{
    PlainNode node;
    node.SetName(q("gain"));
    node.SetLabel(q("Gain \u00e4"));
    node.SetDescription(q("camera gain"));
    node.SetAccessMode(ReadOnly);
    node.SetVisibilityLevel(Visible4Developer);
    EXPECT_EQ(node.dump(),
              "Name: gain Label: Gain \xe4 Tooltip: camera gain Access: ReadOnly Visibility: Visible4Developer");
}

TEST(ParameterNode, EnumerationTextForms)
{
    // Access modes begin at 1, so 0 already falls outside and gets the fallback text, as 7 does.
    const std::pair<int, const char*> modes[] = {
        {1, "ReadOnly"}, {2, "ReadWrite"}, {3, "UndefinedAccesMode"}, {0, "E_AccessMode: I am confused!"},
        {7, "E_AccessMode: I am confused!"}};
    for (const auto& [value, text] : modes)
        EXPECT_EQ(TextForm<E_AccessMode>(value), text) << value;
    // Visibility levels begin at 0, so the numbers next to the valid range are -1 and 3.
    const std::pair<int, const char*> levels[] = {{0, "Visible4Customer"},
                                                  {1, "Visible4Service"},
                                                  {2, "Visible4Developer"},
                                                  {3, "E_VisibilityLevel: I am confused!"},
                                                  {-1, "E_VisibilityLevel: I am confused!"}};
    for (const auto& [value, text] : levels)
        EXPECT_EQ(TextForm<E_VisibilityLevel>(value), text) << value;
}

TEST(ParameterNode, AccessModeChangeEmitsValueSignalsFirst)
{
    auto node = CreateText(q("t"), q("T"), QString(), ReadWrite, q("v"), C_Text::EditorLineEdit);
    SignalLog log;
    log.Watch(node.get(), &C_Node::ValueChanged, "ValueChanged()");
    log.Watch(node.get(), &C_Text::ValueChanged, "ValueChanged(text)");
    log.Watch(node.get(), &C_Node::AccessModeChanged, "AccessModeChanged");
    log.Watch(node.get(), &C_Node::VisibilityLevelChanged, "VisibilityLevelChanged");
    QSignalSpy modes(node.get(), &C_Node::AccessModeChanged);
    QSignalSpy texts(node.get(), &C_Text::ValueChanged);

    // One change sends three signals: the base value signal, the typed one, then the one for the
    // access mode. Whoever listens to the value signals is therefore called before
    // AccessModeChanged.
    node->SetAccessMode(ReadOnly);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ValueChanged()", "ValueChanged(text)", "AccessModeChanged"}));
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<E_AccessMode>(), ReadOnly);
    // The typed signal carries the unchanged text "v": it reports that the node changed, not that
    // its value did.
    EXPECT_EQ(texts.at(0).at(0).toString(), q("v"));

    node->SetVisibilityLevel(Visible4Service);
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"ValueChanged()", "ValueChanged(text)", "VisibilityLevelChanged"}));

    // Equal values change nothing; the editor never notifies; read-only does not stop the setters.
    node->SetAccessMode(ReadOnly);
    node->SetVisibilityLevel(Visible4Service);
    node->SetName(q("t"));
    node->SetPreferredEditor(C_Text::EditorFileEdit);
    EXPECT_TRUE(log.Take().empty());
    // The name has no signal of its own in this log, so the two value signals report it. The
    // repeated "u" adds nothing.
    node->SetName(q("u"));
    node->SetName(q("u"));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ValueChanged()", "ValueChanged(text)"}));
    EXPECT_EQ(node->GetName(), q("u"));
}

TEST(ParameterNode, DisabledSignalsStaySilentAndReplayNothing)
{
    auto node = CreateDouble(q("d"), 1.0);
    SignalLog log;
    log.Watch(node.get(), &C_Node::ValueChanged, "ValueChanged()");
    log.Watch(node.get(), &C_Double::ValueChanged, "ValueChanged(double)");
    log.Watch(node.get(), &C_Node::AccessModeChanged, "AccessModeChanged");
    log.Watch(node.get(), &C_Node::VisibilityLevelChanged, "VisibilityLevelChanged");
    log.Watch(node.get(), &C_NumericValueBase::RangeChanged, "RangeChanged()");
    log.Watch(node.get(), &C_Double::PrecisionChanged, "PrecisionChanged(unsigned)");

    // The setters below still store their values while the switch is off.
    node->EnableSignals(false);
    EXPECT_FALSE(node->AreSignalsEnabled());
    node->SetName(q("e"));
    node->SetLabel(q("E"));
    node->SetDescription(q("x"));
    node->SetAccessMode(ReadOnly);
    node->SetVisibilityLevel(Visible4Developer);
    node->SetValue(2.0);
    // The value 2.0 set just before lies within 0 to 5 and is expected back unchanged at the end.
    node->SetRange(0.0, 5.0);
    node->SetStep(0.5);
    node->SetPrecision(4);
    // Switching signals on again does not make up for the missed ones. A listener that needs the
    // new state has to read it from the node.
    node->EnableSignals(true);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(node->GetName(), q("e"));
    EXPECT_EQ(node->GetValue(), 2.0);
    EXPECT_EQ(node->GetPrecision(), 4u);
}

TEST(ParameterNode, EqualityIgnoresEditorAndSignalSwitch)
{
    auto a = CreateBool(q("b"), true);
    auto b = CreateBool(q("b"), true);
    // Two nodes may differ in editor and signal switch and still be equal, so equality does not
    // tell whether they are shown or notify alike.
    b->SetPreferredEditor(C_Bool::EditorComboBox);
    b->EnableSignals(false);
    EXPECT_TRUE(*a == *b);
    // The description does count, so the same pair is unequal from here on.
    b->SetDescription(q("other"));
    EXPECT_FALSE(*a == *b);
}

TEST(ParameterNode, SignalTypesAreKnownByTheirAliasNames)
{
    // The constructors register the names.
    const C_Double doubleNode;
    const C_Integer integerNode;
    const C_DoubleList doubleList;
    const C_IntegerList integerList;
    const C_Enumeration enumeration;
    const C_Text text;
    const C_TextList textList;
    const C_Bool boolNode;
    // Several names may lead to one type: RTE::Parameter::DoubleRange and RTE::RangeDouble both
    // stand for RangeT<double>. The name int64_t has to resolve to qint64, which Qt defines as
    // long long.
    const std::pair<const char*, QMetaType> names[] = {
        {"RTE::Parameter::Node", QMetaType::fromType<std::shared_ptr<C_Node>>()},
        {"RTE::Parameter::E_AccessMode", QMetaType::fromType<E_AccessMode>()},
        {"RTE::Parameter::E_VisibilityLevel", QMetaType::fromType<E_VisibilityLevel>()},
        {"RTE::Parameter::Double", QMetaType::fromType<std::shared_ptr<C_Double>>()},
        {"RTE::Parameter::DoubleRange", QMetaType::fromType<RTE::RangeT<double>>()},
        {"RTE::RangeDouble", QMetaType::fromType<RTE::RangeT<double>>()},
        {"RTE::Parameter::Integer", QMetaType::fromType<std::shared_ptr<C_Integer>>()},
        {"RTE::Parameter::IntegerRange", QMetaType::fromType<RTE::RangeT<long long>>()},
        {"RTE::RangeInt64", QMetaType::fromType<RTE::RangeT<long long>>()},
        {"RTE::Parameter::DoubleList", QMetaType::fromType<std::shared_ptr<C_DoubleList>>()},
        {"RTE::Parameter::IntegerList", QMetaType::fromType<std::shared_ptr<C_IntegerList>>()},
        {"RTE::Parameter::EnumerationEntries", QMetaType::fromType<EnumerationEntries>()},
        {"RTE::Parameter::EnumerationEntry", QMetaType::fromType<EnumerationEntry>()},
        {"RTE::Parameter::Enumeration", QMetaType::fromType<std::shared_ptr<C_Enumeration>>()},
        {"int64_t", QMetaType::fromType<qint64>()},
        {"RTE::Parameter::Text", QMetaType::fromType<std::shared_ptr<C_Text>>()},
        {"RTE::Parameter::TextList", QMetaType::fromType<std::shared_ptr<C_TextList>>()},
        {"RTE::Parameter::Bool", QMetaType::fromType<std::shared_ptr<C_Bool>>()},
    };
    // Asking for the id registers a declared type on first use. This has to happen before the
    // loop, because looking up a name does not register anything.
    qMetaTypeId<RTE::RangeDouble>();
    qMetaTypeId<RTE::RangeInt64>();
    // An unregistered name yields an invalid type, so a missing alias shows up as a mismatch, with
    // the name in the failure message.
    for (const auto& [name, type] : names)
        EXPECT_EQ(QMetaType::fromName(name), type) << name;
}

} // namespace

} // namespace parameter_node_test_file
