/*
 * Checks how an enumeration parameter keeps its entries, its current entry and its signals in
 * step. A test typically builds a small enumeration, often the three colours, starts a signal log,
 * makes one change and compares the logged names in order. The log has to start after the setup,
 * because adding and selecting entries emit signals too. While there are no entries, a placeholder
 * named __invalid__ is the current entry. Refused calls are compared by exception type and exact
 * message.
 */
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Text.h"

#include "ParameterTestSupport.h"
#include "QStringPrinter.h"

#include <QSignalSpy>

namespace parameter_enumeration_test_file {

namespace {

using namespace RTE::Parameter;
using ParameterTest::ExpectThrow;
using ParameterTest::q;
using ParameterTest::SignalLog;
using Names = std::vector<std::string>;

// The label is the name in upper case, so "mode" and "Mode" get the same label; labels may repeat
// within one enumeration, names and values may not.
std::shared_ptr<C_EnumerationEntry> Entry(const char* name, long long value)
{
    return Private::CreateEnumerationEntry(q(name), q(name).toUpper(), QString(), value);
}

// Red is added first and therefore is the current entry of a fresh set, which several tests rely
// on.
std::shared_ptr<C_Enumeration> Colours()
{
    auto enumeration = CreateEnumeration(q("colour"), q("Colour"), QString(), C_Enumeration::EditorComboBox);
    enumeration->AddEntry(Entry("red", 1));
    enumeration->AddEntry(Entry("green", 2));
    enumeration->AddEntry(Entry("blue", 3));
    return enumeration;
}

// The base node and the enumeration each have a ValueChanged signal; separate log names keep them
// apart, so the order of the two can be checked.
void Watch(SignalLog& log, const C_Enumeration* node)
{
    log.Watch(node, &C_Node::ValueChanged, "ValueChanged()");
    log.Watch(node, &C_Enumeration::ValueChanged, "ValueChanged(entries)");
    log.Watch(node, &C_Enumeration::EntriesChanged, "EntriesChanged");
    log.Watch(node, &C_Enumeration::CurrentEntryChanged, "CurrentEntryChanged");
}

TEST(EnumerationEntry, NewEntryIsReadOnlyUntilSwitched)
{
    auto entry = Private::CreateEnumerationEntry(q("a"), q("A"), q("first"), 4);
    EXPECT_EQ(entry->GetAccessMode(), ReadOnly);
    EXPECT_EQ(entry->GetName(), q("a"));
    EXPECT_EQ(entry->GetLabel(), q("A"));
    EXPECT_EQ(entry->GetDescription(), q("first"));
    // The refused write must leave the 4 in place, which the next line confirms.
    ExpectThrow<RTE::Exception>([&] { entry->SetValue(5); }, q("C_EnumerationEntry::SetValue: Access denied."));
    EXPECT_EQ(entry->GetValue(), 4);

    entry->SetAccessMode(ReadWrite);
    QSignalSpy values(entry.get(), &C_EnumerationEntry::ValueChanged);
    entry->SetValue_Detail(5);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toLongLong(), 5);
    EXPECT_EQ(entry->dump(), "Name: a Label: A Tooltip: first Access: ReadWrite Visibility: Visible4Customer EnumEntry: 5");
}

TEST(Enumeration, NewOrClearedEnumerationHasThePlaceholder)
{
    auto enumeration = CreateEnumeration(q("e"), q("E"), QString(), C_Enumeration::EditorComboBox);
    EXPECT_EQ(enumeration->GetAccessMode(), ReadWrite);
    EXPECT_EQ(enumeration->GetCurrentEntry()->GetName(), q("__invalid__"));
    EXPECT_EQ(enumeration->GetCurrentValue(), 0);
    SignalLog log;
    Watch(log, enumeration.get());
    // With no entries, the number 0 and the placeholder's name are both accepted. They select what
    // is current already, so no signal follows; the number 1 is refused.
    enumeration->SetCurrentEntry(0);
    enumeration->SetCurrentEntry(q("__invalid__"));
    EXPECT_TRUE(log.names.empty());
    ExpectThrow<RTE::Exception>([&] { enumeration->SetCurrentEntry(1); }, q("The enumeration 'e' has no entry 1"));

    auto colours = Colours();
    const auto placeholder = enumeration->GetCurrentEntry();
    colours->Clear();
    EXPECT_TRUE(colours->GetEntries().empty());
    EXPECT_EQ(colours->GetCurrentEntry()->GetName(), q("__invalid__"));
    // This compares pointers: the placeholders carry the same name, but each enumeration has an
    // object of its own.
    EXPECT_NE(colours->GetCurrentEntry(), placeholder);
}

TEST(Enumeration, AddingSelectsTheFirstEntryOnly)
{
    auto enumeration = CreateEnumeration(q("e"), QString(), QString(), C_Enumeration::EditorComboBox);
    SignalLog log;
    Watch(log, enumeration.get());
    QSignalSpy current(enumeration.get(), &C_Enumeration::CurrentEntryChanged);
    const auto first = Entry("a", 1);
    enumeration->AddEntry(first);
    // The first entry replaces the placeholder as current entry, so CurrentEntryChanged appears
    // between the value signals and EntriesChanged. The second entry leaves the selection alone,
    // and that name is missing from its list.
    EXPECT_EQ(log.Take(), (Names{"ValueChanged()", "ValueChanged(entries)", "CurrentEntryChanged", "EntriesChanged"}));
    EXPECT_EQ(current.at(0).at(0).value<EnumerationEntry>(), first);
    enumeration->AddEntry(Entry("b", 2));
    EXPECT_EQ(log.Take(), (Names{"ValueChanged()", "ValueChanged(entries)", "EntriesChanged"}));
    EXPECT_EQ(enumeration->GetCurrentEntry(), first);
}

TEST(Enumeration, EntriesMustBeUnique)
{
    struct Case
    {
        std::shared_ptr<C_EnumerationEntry> entry;
        const char* message;
    };
    auto enumeration = CreateEnumeration(q("e"), QString(), QString(), C_Enumeration::EditorComboBox);
    enumeration->AddEntry(CreateEnumerationEntry(q("a")));
    // One clash is enough. Entries made from a name alone collide in spite of different names, and
    // "a" collides with "a" in spite of the value 7.
    const Case cases[] = {
        {CreateEnumerationEntry(q("b")), "Enumeration entry not unique: b equals to a"},
        {Entry("a", 7), "Enumeration entry not unique: a equals to a"},
    };
    for (const Case& c : cases)
        ExpectThrow<RTE::Exception>([&] { enumeration->AddEntry(c.entry); }, q(c.message));
    // The refused entries have not been inserted.
    EXPECT_EQ(enumeration->GetEntries().size(), 1u);
    ExpectThrow<RTE::VerificationFailed>([&] { enumeration->AddEntry(nullptr); },
                                         q("Cannot add an empty enumeration entry."));
}

TEST(Enumeration, CaseRuleAppliesToSelectionNotToErasing)
{
    auto enumeration = CreateEnumeration(q("e"), QString(), QString(), C_Enumeration::EditorComboBox);
    // Being first, "other" becomes current, so the first lookup of MODE starts from an entry that
    // does not match.
    enumeration->AddEntry(Entry("other", 0));
    enumeration->AddEntry(Entry("mode", 1));
    enumeration->AddEntry(Entry("Mode", 2));
    // The rule is changed after both spellings are in; under the default rule "mode" and "Mode"
    // are two different names.
    enumeration->setCaseSensitivity(Qt::CaseInsensitive);
    EXPECT_TRUE(enumeration->Contains(q("MODE")));
    // MODE now fits both "mode" (1) and "Mode" (2), and the earlier one is selected.
    enumeration->SetCurrentEntry(q("MODE"));
    EXPECT_EQ(enumeration->GetCurrentValue(), 1);
    enumeration->SetCurrentEntry_Detail(2);
    // The same lookup gives 2 this time: a current entry that already matches is kept, even though
    // "mode" comes first.
    enumeration->SetCurrentEntry(q("MODE"));
    EXPECT_EQ(enumeration->GetCurrentValue(), 2);
    // Erasing compares the exact spelling whatever the case rule says, so an ambiguous name cannot
    // remove an entry.
    ExpectThrow<RTE::Exception>([&] { enumeration->Erase(q("MODE")); },
                                q("Cannot erase entry. Specified entry not available: MODE"));
    ExpectThrow<RTE::Exception>([&] { enumeration->SetCurrentEntry(q("x")); },
                                q("The enumeration 'e' has no entry 'x'"));
}

TEST(Enumeration, ErasingTheCurrentEntrySelectsItsSuccessor)
{
    struct Case
    {
        const char* current;
        const char* erased;
        const char* after;
        Names signalNames;
    };
    // Erasing the current green moves on to blue, the next entry. Blue is the last one, so erasing
    // it falls back to green. Erasing red while blue is current emits nothing, not even
    // EntriesChanged.
    const Case cases[] = {
        {"green", "green", "blue", {"ValueChanged()", "ValueChanged(entries)", "CurrentEntryChanged", "EntriesChanged"}},
        {"blue", "blue", "green", {"ValueChanged()", "ValueChanged(entries)", "CurrentEntryChanged", "EntriesChanged"}},
        {"blue", "red", "blue", {}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh set, since erasing shrinks it from three entries to two.
        auto colours = Colours();
        colours->SetCurrentEntry(q(c.current));
        SignalLog log;
        Watch(log, colours.get());
        colours->Erase(q(c.erased));
        EXPECT_EQ(colours->GetCurrentEntry()->GetName(), q(c.after)) << c.erased;
        EXPECT_EQ(log.names, c.signalNames) << c.erased;
        EXPECT_EQ(colours->GetEntries().size(), 2u);
    }
    // With neither a successor nor a predecessor left, the placeholder returns as current entry.
    auto single = CreateEnumeration(q("e"), QString(), QString(), C_Enumeration::EditorComboBox);
    single->AddEntry(Entry("only", 9));
    single->Erase(q("only"));
    EXPECT_EQ(single->GetCurrentEntry()->GetName(), q("__invalid__"));
}

TEST(Enumeration, CopyValuesSelectsByNameOnly)
{
    auto target = Colours();
    auto source = Colours();
    // Source and target hold different entry objects; the name "blue" is what links them.
    source->SetCurrentEntry(q("blue"));
    target->CopyValues(source);
    EXPECT_EQ(target->GetCurrentValue(), 3);

    // The target has no entry named violet. The copy then leaves the selection at blue and does
    // not throw, unlike a source of another kind.
    auto foreign = CreateEnumeration(q("f"), QString(), QString(), C_Enumeration::EditorComboBox);
    foreign->AddEntry(Entry("violet", 3));
    target->CopyValues(foreign);
    EXPECT_EQ(target->GetCurrentEntry()->GetName(), q("blue"));
    ExpectThrow<RTE::Exception>([&] { target->CopyValues(CreateText(q("t"), QString(), QString(), ReadWrite, QString(), QString())); },
                                q("Cannot cast Text to Enumeration."));
}

TEST(Enumeration, CopyEverythingMakesNewEqualEntries)
{
    auto source = Colours();
    source->SetCurrentEntry(q("green"));
    source->setCaseSensitivity(Qt::CaseInsensitive);
    // The third entry, blue, gets a different visibility, so the comparison below also shows that
    // more than name and value is copied.
    auto hidden = *std::next(source->GetEntries().begin(), 2);
    hidden->SetVisibilityLevel(Visible4Service);

    auto target = CreateEnumeration(q("t"), QString(), QString(), C_Enumeration::EditorComboBox);
    target->AddEntry(Entry("old", 10));
    target->EnableSignals(false);
    SignalLog log;
    Watch(log, target.get());
    target->CopyEverything(source);
    // With signals disabled, the whole copy emits a single ValueChanged with the entries. The base
    // signal, CurrentEntryChanged and EntriesChanged stay silent.
    EXPECT_EQ(log.names, (Names{"ValueChanged(entries)"}));

    // The iterator below advances in step with the source's loop, so equal sizes must be certain
    // first.
    ASSERT_EQ(target->GetEntries().size(), 3u);
    auto copied = target->GetEntries().begin();
    for (const auto& original : source->GetEntries()) {
        // This line compares pointers and the next one contents: the copies are new objects equal
        // to their originals.
        EXPECT_NE(*copied, original);
        EXPECT_TRUE(**copied == *original) << (*copied)->dump();
        EXPECT_EQ((*copied)->GetAccessMode(), original->GetAccessMode());
        ++copied;
    }
    EXPECT_EQ(target->GetCurrentEntry()->GetName(), q("green"));
    EXPECT_NE(target->GetCurrentEntry(), source->GetCurrentEntry());
    // BLUE is found only because the case rule has been copied along with the entries.
    EXPECT_TRUE(target->Contains(q("BLUE")));

    // A copy from itself keeps its entries (as new objects).
    target->CopyEverything(target);
    EXPECT_EQ(target->GetEntries().size(), 3u);
    EXPECT_EQ(target->GetCurrentEntry()->GetName(), q("green"));
}

TEST(Enumeration, RefusedCopyEverythingKeepsTheOwnEntries)
{
    auto target = Colours();
    ExpectThrow<RTE::Exception>([&] { target->CopyEverything(CreateEnumerationEntry(q("x"))); },
                                q("Cannot cast EnumerationEntry to Enumeration."));
    // A source of the wrong kind must be refused before the target gives up its entries: three
    // remain and red is still current.
    EXPECT_EQ(target->GetEntries().size(), 3u);
    EXPECT_EQ(target->GetCurrentEntry()->GetName(), q("red"));
}

TEST(Enumeration, DisabledSignalsStillReportTheCurrentEntry)
{
    auto colours = Colours();
    colours->EnableSignals(false);
    SignalLog log;
    Watch(log, colours.get());
    colours->SetCurrentEntry(q("blue"));
    colours->AddEntry(Entry("black", 0));
    colours->Clear();
    // Selecting, adding and clearing leave one CurrentEntryChanged in the log; the switch holds
    // back both value signals and EntriesChanged.
    EXPECT_EQ(log.names, (Names{"CurrentEntryChanged"}));
}

} // namespace

} // namespace parameter_enumeration_test_file
