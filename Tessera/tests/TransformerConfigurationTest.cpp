/*
 * Writes and reads frame transformer configurations and pins down how bad input is refused. The
 * file tests work inside the folder that the fixture's path() points into; the text tests feed XML
 * bytes or call append directly. Contents are compared by copying the configuration into a vector,
 * so missing, extra and reordered entries all show up. Failures are matched by exception type and,
 * in most places, by the exact message text, so rewording a message in the configuration class
 * breaks these tests.
 */
#include "ConfigurationTestSupport.h"

#include "Tessera/TransformerConfiguration.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <vector>

namespace transformer_configuration_test_file {

using DataObjects::TransformerConfiguration;
using Entry = DataObjects::TransformerConfiguration::Entry;

namespace {

// Copying the range into a vector lets a single EXPECT_EQ check the number of entries and their
// order as well as their contents.
std::vector<Entry> configurationEntries(const TransformerConfiguration& configuration)
{
    return std::vector<Entry>(configuration.begin(), configuration.end());
}

TransformerConfiguration configurationFromText(const QByteArray& text)
{
    return configurationLoadedFrom<TransformerConfiguration>(text);
}

const Entry addOffsetEntry{"add-offset", "Add fixed pixel offset", QVersionNumber(10, 2, 0)};
// The label holds a non-ASCII degree sign on purpose, so that a trip through the file also
// exercises the text encoding.
const Entry rotateEntry{"rotate-180", "Rotation by 180\u00B0", QVersionNumber(10, 2, 0)};

class TransformerConfigurationFiles : public ConfigurationFolder
{
};

TEST_F(TransformerConfigurationFiles, EntriesComeBackInTheirOrder)
{
    TransformerConfiguration stored;
    stored.append(addOffsetEntry);
    // The second entry goes in through the overload taking separate values, so both forms of
    // append must end up in the same file and in call order.
    stored.append(rotateEntry.id, rotateEntry.label, rotateEntry.minimalNoRixVersion);
    stored.store(path("transformers.xml"));

    const QByteArray bytes = configurationFileBytes(path("transformers.xml"));
    // Fixes the XML declaration, the root name and the indentation of four spaces per level as
    // part of the file format.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transformers>\n    <transformer>\n"))
        << bytes.data();
    EXPECT_TRUE(bytes.contains("<minimalNoRixVersion>10.2.0</minimalNoRixVersion>"));
    // U+00B0 has to be stored as the two UTF-8 bytes C2 B0, in line with the encoding named in the
    // declaration.
    EXPECT_TRUE(bytes.contains("<label>Rotation by 180\xC2\xB0</label>"));

    const TransformerConfiguration loaded = TransformerConfiguration::load(path("transformers.xml"));
    EXPECT_EQ(configurationEntries(loaded), (std::vector<Entry>{addOffsetEntry, rotateEntry}));
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_FALSE(loaded.empty());
}

TEST_F(TransformerConfigurationFiles, MissingFilesAndFailedWrites)
{
    // A missing file is a LogicError with its path in the message, unlike a damaged file, which
    // raises VerificationFailed.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { TransformerConfiguration::load(path("missing.xml")); }),
              "Frame transformer configuration file does not exist: " + path("missing.xml"));

    TransformerConfiguration stored;
    stored.append(addOffsetEntry);
    // store does not create the missing folder; it reports the full target path as a write error.
    EXPECT_EQ(thrownMessage<RTE::FileWriteError>([&] { stored.store(path("no-folder/t.xml")); }),
              "Error writing to file '" + path("no-folder/t.xml") + "'");
}

TEST_F(TransformerConfigurationFiles, ADamagedFileIsNotTakenForItsFirstEntries)
{
    QFile file(path("cut.xml"));
    file.open(QIODevice::WriteOnly);
    // The text stops inside the second transformer, after a complete first one. A reader that
    // returned what it had so far would yield one plausible entry, so load has to throw instead.
    file.write("<transformers><transformer><id>add-offset</id><label>Add</label>"
               "<minimalNoRixVersion>10.2.0</minimalNoRixVersion></transformer><transformer><id>rotate-180</id>");
    // Closing flushes the buffered bytes to disk before load opens the same path on its own.
    file.close();
    const QString message = thrownMessage<RTE::VerificationFailed>([&] { TransformerConfiguration::load(path("cut.xml")); });
    EXPECT_EQ(message, "Reading frame transformer configuration failed:\nXML-error is:\nPremature end of document.");

    // Opening the temporary QFile for writing creates a file of zero bytes, and its destructor
    // closes it at the end of the statement. An empty file counts as damaged, not as an empty
    // configuration.
    QFile(path("empty.xml")).open(QIODevice::WriteOnly);
    EXPECT_THROW(TransformerConfiguration::load(path("empty.xml")), RTE::VerificationFailed);
}

TEST(TransformerConfigurationText, UnknownElementsAreSkipped)
{
    // One entry must come out of this text. The transformer inside note is not a direct child of
    // the root, and the id inside extra must not replace the real one. Child elements may come in
    // any order, surrounding blanks are trimmed, and " 10.2.0abc " is read as 10.2.0 with its
    // suffix dropped.
    const TransformerConfiguration read = configurationFromText(
        "<?xml version=\"1.0\"?>\n<transformers>\n<note><transformer><id>x</id></transformer></note>\n"
        "<transformer>\n <extra><id>inner</id></extra>\n <minimalNoRixVersion> 10.2.0abc </minimalNoRixVersion>\n"
        " <label>  Add fixed pixel offset </label>\n <id> add-offset </id>\n</transformer>\n</transformers>\n");
    EXPECT_EQ(configurationEntries(read), std::vector<Entry>{addOffsetEntry});

    // A complete entry under a different root name is ignored: the result is an empty
    // configuration, not an exception.
    EXPECT_TRUE(configurationFromText("<FrameTransformers><transformer><id>a</id><label>b</label>"
                                      "<minimalNoRixVersion>1</minimalNoRixVersion></transformer></FrameTransformers>")
                    .empty());
}

TEST(TransformerConfigurationText, DamagedEntriesThrow)
{
    EXPECT_EQ(thrownMessage<RTE::ParseError>([] {
                  configurationFromText("<transformers>\n<transformer><id>a</id><label>b</label>"
                                        "<minimalNoRixVersion>v10</minimalNoRixVersion></transformer></transformers>");
              }),
              "Invalid version in line 2, column 85");
    // The label element is absent, which is refused with the same message that append gives for an
    // empty label.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  configurationFromText("<transformers><transformer><id>a</id>"
                                        "<minimalNoRixVersion>1</minimalNoRixVersion></transformer></transformers>");
              }),
              "Entry is invalid");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([] {
                  const char* entry = "<transformer><id>a</id><label>b</label><minimalNoRixVersion>1"
                                      "</minimalNoRixVersion></transformer>";
                  // Starting with a QByteArray makes each + a concatenation; two plain char
                  // pointers could not be added.
                  configurationFromText(QByteArray("<transformers>") + entry + entry + "</transformers>");
              }),
              "Cannot add transformer ID 'a' twice");
}

TEST(TransformerConfigurationText, AppendRefusesGapsAndRepeats)
{
    TransformerConfiguration configuration;
    configuration.append(addOffsetEntry);
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { configuration.append(addOffsetEntry); }),
              "Cannot add transformer ID 'add-offset' twice");
    // Each entry has exactly one gap: an empty id, an empty label or a null version number.
    for (const Entry& gap : {Entry{"", "b", QVersionNumber(1)}, Entry{"a", "", QVersionNumber(1)},
                             Entry{"a", "b", QVersionNumber()}})
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { configuration.append(gap); }), "Entry is invalid");
    // The four refused calls must leave the configuration as it was after the first append.
    EXPECT_EQ(configurationEntries(configuration), std::vector<Entry>{addOffsetEntry});
}

TEST(TransformerConfigurationText, DevicesThatCannotBeUsed)
{
    // The buffer is never opened, so it is not readable; the next case is open, but for writing
    // alone. Both must be refused.
    QBuffer closed;
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { TransformerConfiguration::load(closed); }),
              "Frame transformer configuration cannot be read");
    QBuffer writeOnly;
    writeOnly.open(QIODevice::WriteOnly);
    EXPECT_THROW(TransformerConfiguration::load(writeOnly), RTE::LogicError);

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // Here the device's complaint stands where a file name otherwise would. Comparing the start
    // alone leaves the text after the colon free.
    const QString refused = thrownMessage<RTE::FileWriteError>([&] { TransformerConfiguration().store(readOnly); });
    EXPECT_TRUE(refused.startsWith("Error writing to file 'Device is not writable.': ")) << refused.toStdString();
}

} // namespace

} // namespace transformer_configuration_test_file
