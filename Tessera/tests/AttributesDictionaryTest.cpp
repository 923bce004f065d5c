/*
 * Exercises the dictionary that describes attributes: it loads entries from an XML file and
 * answers lookups by name, scope and project type, with group definitions as a fallback that
 * supplies only a level. The tests reach one shared instance through the fixture's dictionary(),
 * so a change to it can outlast the statement that made it. Display units chosen by the user lie
 * on top of the loaded entries, are saved at shutdown and are read back by reset. The descriptors
 * it hands out then decide on visibility and format values with their units.
 */
#include "DictionaryTestSupport.h"

#include "Keel/tests/QStringPrinter.h"

#include "Tessera/AttributeNames.h"

#include "Keel/Exception.h"
#include "Keel/SettingsDocument.h"
#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"

#include <QFile>

#include <cstdlib>

namespace attributes_dictionary_test_file {

using DataObjects::AttributeDescriptor;
using DataObjects::AttributeScope;
using DataObjects::AttributesDictionary;
using RTE::HierarchyPath;

namespace {

// Lets expected levels be written as text with slashes; the separator is passed explicitly.
HierarchyPath path(const char* text)
{
    return HierarchyPath(QString::fromUtf8(text), QStringLiteral("/"));
}

// ASSERT_TRUE leaves only this helper, not the calling test, which goes on with the failure
// recorded. The file is closed when the QFile goes out of scope, so its content is complete before
// the dictionary reads it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST_F(DictionaryTest, FirstUseReadsTheReadOnlySettingsFolder)
{
    // The file name is appended directly, so the folder path has to end in a separator.
    const QString readOnly = RTE::Locations::getReadOnlySettingsPath() + QStringLiteral("Attributes.xml");
    ASSERT_TRUE(QFile::exists(readOnly)) << readOnly.toStdString();

    // Asked for in capitals, the entry comes back with the spelling it has in the file.
    const AttributeDescriptor exposure = dictionary().getAttribute(QStringLiteral("EXPOSURE"), AttributeScope::Frame);
    EXPECT_EQ(exposure.name, QStringLiteral("Exposure"));
    EXPECT_EQ(exposure.label, QStringLiteral("Exposure time"));
    EXPECT_EQ(exposure.unit, QStringLiteral("ms"));
    EXPECT_EQ(exposure.displayUnit, QStringLiteral("ms"));
    EXPECT_EQ(exposure.scope, AttributeScope::Frame);
    EXPECT_EQ(exposure.level, path("Acquisition/Camera"));
    EXPECT_EQ(exposure.tip, QStringLiteral("How long the sensor collected light"));
    // Lines trimmed, a blank line kept empty, empty lines dropped.
    EXPECT_EQ(exposure.description, QStringLiteral("First line\n\nSecond line\n"));
    EXPECT_EQ(exposure.visibility, 0u);
    EXPECT_FALSE(exposure.unitSwitch);
    EXPECT_TRUE(exposure.active);
    EXPECT_TRUE(exposure.visualizer.isEmpty());

    const AttributeDescriptor secret = dictionary().getAttribute(QStringLiteral("Secret"), AttributeScope::Global);
    EXPECT_EQ(secret.visibility, 2u);
    EXPECT_TRUE(secret.unitSwitch);
    // Keeps its leading tab, unlike the description above, whose lines are trimmed.
    EXPECT_EQ(secret.developerInfo, QStringLiteral("\tonly for us"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("gain"), AttributeScope::Frame).visualizer, QStringLiteral("slider"));

    const AttributeDescriptor devices = dictionary().getDeviceDataDescriptor();
    EXPECT_EQ(devices.level, path("Devices"));
    EXPECT_EQ(devices.description, QStringLiteral("Analoginputs"));
    EXPECT_EQ(devices.visualizer, QStringLiteral("text"));
    EXPECT_TRUE(devices.active);
    // A missing section reads as one with empty texts.
    EXPECT_EQ(dictionary().getCustomImageTagDescriptor().level, HierarchyPath());

    // Sorting levels as written, then the device-data level, then the empty level of the missing tag section.
    EXPECT_EQ(dictionary().getLevels(), (std::vector<HierarchyPath>{path("Acquisition"), path("Acquisition/Camera"),
                                                                    path("Acquisition"), path("Devices"), path("")}));
    // Acquisition stands in the list at 0 and again at 2; the first position counts.
    EXPECT_EQ(dictionary().getSortingIndex(path("Acquisition")), 0u);
    EXPECT_EQ(dictionary().getSortingIndex(path("Devices")), 3u);
    // An unknown level gets the largest 32-bit unsigned value, so it sorts behind every listed
    // level.
    EXPECT_EQ(dictionary().getSortingIndex(path("Elsewhere")), 4294967295u);
}

// Lookup by name disregards case, but a scope that does not fit makes an existing name count as
// missing.
TEST_F(DictionaryTest, LookupIgnoresLetterCaseAndFollowsTheScope)
{
    struct Case
    {
        const char* name;
        AttributeScope scope;
        const char* label; // nullptr: not found
    };
    // Gain has two entries: Global finds its own, while Frame and None both get "Gain anywhere".
    // Exposure exists for Frame and not for Global, and Operator only answers as a custom image
    // tag.
    const Case cases[] = {
        {"exposure", AttributeScope::Frame, "Exposure time"}, {"Exposure", AttributeScope::Global, nullptr},
        {"GAIN", AttributeScope::Frame, "Gain anywhere"},     {"gain", AttributeScope::Global, "Global gain"},
        {"Gain", AttributeScope::None, "Gain anywhere"},      {"Operator", AttributeScope::CustomImageTag, "Operator"},
        {"Operator", AttributeScope::Global, nullptr},        {"Nope", AttributeScope::Frame, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // A miss still returns a descriptor, inactive and with the "text" visualizer, so callers
        // have to look at active to tell it from a hit.
        const AttributeDescriptor found = dictionary().getAttribute(name, c.scope);
        EXPECT_EQ(dictionary().hasAttribute(name, c.scope), c.label != nullptr);
        EXPECT_EQ(found.active, c.label != nullptr);
        if (c.label)
            EXPECT_EQ(found.label, QString::fromLatin1(c.label));
        else
            EXPECT_EQ(found.visualizer, QStringLiteral("text"));
    }
}

// With no project type set, and with "piv", the name Mode gives the PIV entry; with "ptv" it gives
// the plain one.
TEST_F(DictionaryTest, ProjectTypeChoosesBetweenEntriesOfOneName)
{
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Mode"), AttributeScope::Global).label, QStringLiteral("Mode (PIV)"));
    dictionary().setProjectTypeIdentifier(QStringLiteral("piv"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Mode"), AttributeScope::Global).label, QStringLiteral("Mode (PIV)"));
    // Zoom is hidden from this project type, while Gain stays available.
    EXPECT_FALSE(dictionary().hasAttribute(QStringLiteral("Zoom"), AttributeScope::Global));
    EXPECT_TRUE(dictionary().hasAttribute(QStringLiteral("Gain"), AttributeScope::Global));

    // The choice follows each change of the project type without loading the file again.
    dictionary().setProjectTypeIdentifier(QStringLiteral("ptv"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Mode"), AttributeScope::Global).label, QStringLiteral("Mode"));
    EXPECT_TRUE(dictionary().hasAttribute(QStringLiteral("Zoom"), AttributeScope::Global));
    // Labels are found whether the entry is active or not.
    EXPECT_EQ(dictionary().getIdentifierFromLabel(QStringLiteral("Mode (PIV)")), QStringLiteral("Mode"));
}

TEST_F(DictionaryTest, GroupDefinitionsGiveALevelButNoEntry)
{
    // The trailing asterisk is optional: "Foo*" here and "fo" below both match by the beginning of
    // the name, in any letter case.
    dictionary().addGroupDefinition(QStringLiteral("Custom/Foo"), QStringLiteral("Foo*"));
    // The empty name and the lone asterisk must be ignored, since either would match every name;
    // Baz staying inactive further down shows that they are.
    dictionary().addGroupDefinition(QStringLiteral("Custom/Other"), QList<QString>{QString(), QStringLiteral("*"),
                                                                                    QStringLiteral("fo"), QStringLiteral("Bar")});
    // A definition needs both a level and a name. This one lacks the level and the next one the
    // name, so neither places Baz.
    dictionary().addGroupDefinition(QString(), QStringLiteral("Baz"));
    dictionary().addGroupDefinition(QStringLiteral("Custom/Baz"), QString());

    // The result is made up from the request: name and label as typed, the scope asked for, and
    // the level of the group. It is active although hasAttribute, checked below, finds no entry.
    // The name also begins with "fo", yet Custom/Foo is the expected level.
    const AttributeDescriptor grouped = dictionary().getAttribute(QStringLiteral("fooBar"), AttributeScope::Frame);
    EXPECT_EQ(grouped.name, QStringLiteral("fooBar"));
    EXPECT_EQ(grouped.label, QStringLiteral("fooBar"));
    EXPECT_EQ(grouped.scope, AttributeScope::Frame);
    EXPECT_EQ(grouped.level, path("Custom/Foo"));
    EXPECT_TRUE(grouped.active);
    EXPECT_FALSE(dictionary().hasAttribute(QStringLiteral("fooBar"), AttributeScope::Frame));

    // "fox" begins with "fo" but not with "foo", so it falls to the other group.
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("fox"), AttributeScope::Global).level, path("Custom/Other"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("barrel"), AttributeScope::Global).level, path("Custom/Other"));
    EXPECT_FALSE(dictionary().getAttribute(QStringLiteral("Baz"), AttributeScope::Global).active);
    // A real entry wins over a group.
    dictionary().addGroupDefinition(QStringLiteral("Custom/Secrets"), QStringLiteral("Secr"));
    // Secret begins with "Secr" and would match the new group, but the label from the file shows
    // that the entry was used.
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Secret"), AttributeScope::Global).label, QStringLiteral("Internal"));
}

// The device-data level itself has no name. Below it that level is left out: Devices/Pump gives
// "Pump - Value", with Value standing in for the missing last part, and Devices/Pump/Pressure
// gives "Pump - Pressure". A path outside Devices keeps its first part.
TEST_F(DictionaryTest, DeviceDataNamesAndLevels)
{
    EXPECT_EQ(dictionary().getDeviceDataName(path("Devices")), QString());
    EXPECT_EQ(dictionary().getDeviceDataName(path("Devices/Pump")), QStringLiteral("Pump - Value"));
    EXPECT_EQ(dictionary().getDeviceDataName(path("Devices/Pump/Pressure")), QStringLiteral("Pump - Pressure"));
    EXPECT_EQ(dictionary().getDeviceDataName(path("Other/X")), QStringLiteral("Other - X"));

    // Translation between label and identifier respects letter case, unlike getAttribute, and a
    // miss gives an empty optional. Of the two Gain entries the Global one supplies the label.
    EXPECT_EQ(dictionary().getLabelFromIdentifier(QStringLiteral("Gain")), QStringLiteral("Global gain"));
    EXPECT_FALSE(dictionary().getLabelFromIdentifier(QStringLiteral("GAIN")).has_value());
    EXPECT_FALSE(dictionary().getIdentifierFromLabel(QStringLiteral("global gain")).has_value());
}

TEST_F(DictionaryTest, EntriesBelowALevelAtTheCurrentUserLevel)
{
    // Joins the names in the order returned, so the comparison checks the order too.
    const auto names = [](const std::vector<AttributeDescriptor>& entries) {
        QStringList found;
        for (const AttributeDescriptor& entry : entries)
            found.append(entry.name);
        return found.join(QLatin1Char(','));
    };
    // Includes deeper levels: Exposure sits in Acquisition/Camera.
    EXPECT_EQ(names(dictionary().getAllAttributesBelowLevel(path("Acquisition"))), QStringLiteral("Exposure,Gain"));
    // The empty path covers the whole tree, so Secret is absent only because its visibility of 2
    // is above the current user level.
    EXPECT_FALSE(names(dictionary().getAllAttributesBelowLevel(HierarchyPath())).contains(QStringLiteral("Secret")));
    // The filter works at the time of the call, so raising the user level shows more entries
    // without a reload.
    Service::SetVisibilityLevel(Service::DeveloperLevel);
    EXPECT_TRUE(names(dictionary().getAllAttributesBelowLevel(HierarchyPath())).contains(QStringLiteral("Secret")));
}

TEST_F(DictionaryTest, VisibilityByUserLevel)
{
    AttributeDescriptor entry;
    const Service::VisibilityLevel levels[] = {Service::CustomerLevel, Service::ServiceLevel, Service::DeveloperLevel};
    // Rows are user levels in the order of the array above, columns are visibilities. An entry
    // shows when its visibility does not exceed the row number: the middle row, the service user,
    // sees 0 and 1 but not 2.
    const bool expected[3][3] = {{true, false, false}, {true, true, false}, {true, true, true}};
    for (int user = 0; user < 3; ++user) {
        Service::SetVisibilityLevel(levels[user]);
        for (unsigned int visibility = 0; visibility < 3; ++visibility) {
            entry.visibility = visibility;
            EXPECT_EQ(entry.isVisible(), expected[user][visibility]) << user << " " << visibility;
        }
    }
}

TEST_F(DictionaryTest, AFileThatDoesNotParseChangesNothing)
{
    const QString broken = scratch.filePath(QStringLiteral("broken.xml"));
    // The attribute element is never closed, so the text is not well-formed XML.
    writeFile(broken, "<attributeTraits><attributes><attribute name=\"X\"></attributeTraits>");
    try {
        // Loading has to succeed before the old entries are given up; Exposure must still be found
        // after the exception.
        dictionary().reset(broken);
        FAIL() << "a broken file was taken";
    } catch (const RTE::FileIOError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File %1 could not be loaded.").arg(broken));
    }
    EXPECT_TRUE(dictionary().hasAttribute(QStringLiteral("Exposure"), AttributeScope::Frame));

    // A file that does not exist is no error, and the entries stay as they are.
    dictionary().reset(scratch.filePath(QStringLiteral("absent.xml")));
    EXPECT_TRUE(dictionary().hasAttribute(QStringLiteral("Exposure"), AttributeScope::Frame));

    const QString empty = scratch.filePath(QStringLiteral("empty.xml"));
    // Well-formed but without entries, so unlike the two cases before it replaces the content and
    // Exposure disappears.
    writeFile(empty, "<attributeTraits/>");
    dictionary().reset(empty);
    EXPECT_FALSE(dictionary().hasAttribute(QStringLiteral("Exposure"), AttributeScope::Frame));
    // Both missing sections give the empty level, which is listed once.
    EXPECT_EQ(dictionary().getLevels(), std::vector<HierarchyPath>{HierarchyPath()});
}

TEST_F(DictionaryTest, FormattedValues)
{
    // Conversion looks units up in a registry, which has to be filled first.
    RTE::registerDefaultUnits();
    AttributeDescriptor entry;
    // Without units in the descriptor the text passes through unchanged.
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("12 ms")), QStringLiteral("12 ms"));

    entry.unit = QStringLiteral("ms");
    entry.displayUnit = QStringLiteral("s");
    // The unit at the end is taken off before converting: 1500 ms / 1000 = 1.5 s. A bare number
    // counts as being in the entry's own unit, so 2.5 below becomes 0.0025 s.
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("1500 ms")), QStringLiteral("1.5 s"));
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("2.5")), QStringLiteral("0.0025 s"));
    // Text that holds no number comes back as given, with or without a unit behind it.
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("<missing>")), QStringLiteral("<missing>"));
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("fast ms")), QStringLiteral("fast ms"));
    // A doubled unit loses one copy and is not converted: the result is 3 ms, not 0.003 s.
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("3 ms ms")), QStringLiteral("3 ms"));

    // This identifier and Minute below select a time format instead of a plain conversion. The
    // expected text comes from TimeUnits itself, so the test checks which formatter is used and
    // not its wording.
    entry.displayUnit = DataObjects::TimeUnitAutoId;
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("90000 ms")), RTE::TimeUnits::toNiceString(90000, QStringLiteral("ms")));
    entry.displayUnit = RTE::TimeUnits::Minute;
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("90000")), RTE::TimeUnits::toMinuteString(90000, QStringLiteral("ms")));

    // No conversion from furlong to mm is made, so the value keeps its own unit and is not
    // relabelled.
    entry.unit = QStringLiteral("furlong");
    entry.displayUnit = QStringLiteral("mm");
    EXPECT_EQ(entry.getFormattedValue(QStringLiteral("7 furlong")), QStringLiteral("7 furlong"));
}

TEST_F(DictionaryTest, ChosenDisplayUnitsAreSignalledAndReadBack)
{
    std::vector<AttributeDescriptor> changed;
    // The slot refers to a local vector, so it must be disconnected before the test ends; the
    // dictionary would otherwise call into a dead object.
    const QMetaObject::Connection connection = QObject::connect(
        &dictionary(), &AttributesDictionary::attributeUnitChanged,
        [&](const AttributeDescriptor& descriptor) { changed.push_back(descriptor); });
    // Name and scope are enough to find the entry, and the name may differ in letter case.
    AttributeDescriptor asked;
    asked.name = QStringLiteral("exposure");
    asked.scope = AttributeScope::Frame;
    dictionary().setAttributeUnit(asked, QStringLiteral("s"));
    // Exposure has no Global entry, so this request changes nothing and sends no signal; only the
    // first one is counted below.
    asked.scope = AttributeScope::Global;
    dictionary().setAttributeUnit(asked, QStringLiteral("min"));
    QObject::disconnect(connection);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].name, QStringLiteral("Exposure"));
    EXPECT_EQ(changed[0].displayUnit, QStringLiteral("s"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Exposure"), AttributeScope::Frame).displayUnit, QStringLiteral("s"));

    {
        // A user document as the dictionary writes it; of a repeated key the first counts.
        Storage::SettingsDocument document(Storage::UserScope, QStringLiteral("AttributesUnits"), Storage::LoadAndSave);
        const std::shared_ptr<Storage::Settings> map = document.CreateNode(QStringLiteral("AttributeUnitsMap"));
        map->SetVersion(1);
        map->SetClass(QStringLiteral("map"));
        // Both pairs carry the same key, with "us" first, so a reader that lets the last one win
        // would end with "min".
        for (const char* unit : {"us", "min"}) {
            const std::shared_ptr<Storage::Settings> pair = map->AppendCollectionNode(QStringLiteral("item"));
            pair->SetClass(QStringLiteral("pair"));
            pair->Set(QStringLiteral("key"), QStringLiteral("Exposure"));
            pair->Set(QStringLiteral("value"), QString::fromLatin1(unit));
        }
    }
    // The document above has to be out of scope by now, so that reset finds it stored. The unit
    // from the user document replaces the "s" chosen earlier, while Gain, which has no pair, keeps
    // an empty display unit.
    dictionary().reset(dictionaryFixture());
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Exposure"), AttributeScope::Frame).displayUnit, QStringLiteral("us"));
    EXPECT_EQ(dictionary().getAttribute(QStringLiteral("Gain"), AttributeScope::Global).displayUnit, QString());
}

// Setting the preference stays silent; observers hear of it only through the separate notify call,
// which sends the stored value once.
TEST_F(DictionaryTest, DisplayPreferenceIsStoredAndAnnouncedOnRequest)
{
    std::vector<AttributesDictionary::DisplayPreference> announced;
    const QMetaObject::Connection connection =
        QObject::connect(&dictionary(), &AttributesDictionary::displayPreferenceChanged,
                         [&](AttributesDictionary::DisplayPreference preference) { announced.push_back(preference); });
    // Put back at the end, because later tests in the same process may see the same dictionary.
    const AttributesDictionary::DisplayPreference before = dictionary().getDisplayPreference();
    dictionary().setDisplayPreference(AttributesDictionary::DisplayPreference(3));
    EXPECT_TRUE(announced.empty());
    dictionary().notifyDisplayPreferenceObserver();
    QObject::disconnect(connection);
    EXPECT_EQ(announced, std::vector<AttributesDictionary::DisplayPreference>{AttributesDictionary::DisplayPreference(3)});
    dictionary().setDisplayPreference(before);
}

// Shutting down cannot be undone, so it happens in a process of its own.
TEST_F(DictionaryTest, ShutdownSavesTheDisplayUnitsAndRefusesLaterUse)
{
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit a process whose other threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, where a failed expectation would not reach the parent.
    // The results are therefore gathered in two flags and reported through the exit code, 0 only
    // if both hold.
    EXPECT_EXIT(
        {
            AttributeDescriptor exposure;
            exposure.name = QStringLiteral("Exposure");
            exposure.scope = AttributeScope::Frame;
            dictionary().setAttributeUnit(exposure, QStringLiteral("s"));
            AttributesDictionary::shutdownInstance();
            bool refused = false;
            try {
                // Must throw instead of creating a new instance; if it returns, refused stays
                // false and the child exits with 1.
                AttributesDictionary::getInstance();
            } catch (const RTE::VerificationFailed& e) {
                // The text is compared as well, since the same exception type also reports other
                // failed checks.
                refused = e.message() == QStringLiteral("AttributesDictionary used after shutdown!");
            }
            const Storage::SettingsDocument saved(Storage::UserScope, QStringLiteral("AttributesUnits"), Storage::LoadOnly);
            const std::shared_ptr<Storage::Settings> map = saved.GetNode(QStringLiteral("AttributeUnitsMap"));
            const bool written = map->IsClass(QStringLiteral("map")) && map->GetVersion() == 1
                && map->Count(QStringLiteral("item")) == 1
                && map->GetCollectionNode(QStringLiteral("item"), 0)->Get(QStringLiteral("key"), QString())
                    == QStringLiteral("Exposure")
                && map->GetCollectionNode(QStringLiteral("item"), 0)->Get(QStringLiteral("value"), QString())
                    == QStringLiteral("s");
            // The child leaves by exit, past the fixture's end, so it removes its own scratch folder.
            scratch.remove();
            std::exit(refused && written ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace attributes_dictionary_test_file
