/*
 * Saves and loads frame decoder configurations as XML and pins down the file layout, the tolerance
 * of the reader and the exact errors. The file tests work in a folder given by their fixture,
 * while the text tests parse byte literals or use a QBuffer directly. A default-constructed
 * configuration is the invalid one: saving it is refused before anything is written, and reading a
 * document without a decoder gives it back. The constructor with arguments checks them and throws
 * instead.
 */
#include "ConfigurationTestSupport.h"

#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/FrameDecoders/FrameDecoders.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace decoder_configuration_test_file {

using DataObjects::FrameDecoder::DecoderConfiguration;

namespace {

// Lets a test give a document as a literal. Exceptions from loading pass through, and the tests
// below compare their messages.
DecoderConfiguration decoderConfigurationFrom(const QByteArray& text)
{
    return configurationLoadedFrom<DecoderConfiguration>(text);
}

class DecoderConfigurationFiles : public ConfigurationFolder
{
};

TEST_F(DecoderConfigurationFiles, ARegisteredDecoderComesBackEqual)
{
    const auto decoder = DataObjects::FrameDecoder::frameDecoders().create("raw-16-bit");
    ASSERT_TRUE(decoder.has_value());
    // The first dereference opens the optional and the second follows the pointer inside it. An
    // empty optional must not be dereferenced, hence the assertion before it.
    const DecoderConfiguration saved(**decoder);
    saved.save(path("raw-decoder.xml"));

    const QByteArray bytes = configurationFileBytes(path("raw-decoder.xml"));
    // The declaration, the root element and their line breaks are compared byte for byte. The
    // children are only searched for, so their order and indentation are left open here.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FrameDecoder>\n")) << bytes.data();
    EXPECT_TRUE(bytes.contains("<id>raw-16-bit</id>"));
    EXPECT_TRUE(bytes.contains("<label>Raw 16 bit</label>"));
    EXPECT_TRUE(bytes.contains("<minimalNoRixVersion>10.0.3</minimalNoRixVersion>"));

    const DecoderConfiguration loaded = DecoderConfiguration::load(path("raw-decoder.xml"));
    EXPECT_EQ(loaded, saved);
    EXPECT_TRUE(loaded.isValid());
}

TEST_F(DecoderConfigurationFiles, ARefusedSaveKeepsTheFileThatWasThere)
{
    const DecoderConfiguration good("mono-12p", "Mono12p to 16 bit", QVersionNumber(10, 2, 0));
    good.save(path("decoder.xml"));
    const QByteArray before = configurationFileBytes(path("decoder.xml"));

    // The configuration is checked before the target is opened for writing. If the file were
    // opened first, the good contents would already be cut off when the check fails.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { DecoderConfiguration().save(path("decoder.xml")); }),
              "Invalid frame decoder configuration");
    EXPECT_EQ(configurationFileBytes(path("decoder.xml")), before);
    // Confirms that the name is unused beforehand, so that the same check after the refused save
    // really speaks about that save.
    EXPECT_FALSE(QFile::exists(path("other.xml")));
    EXPECT_THROW(DecoderConfiguration().save(path("other.xml")), RTE::VerificationFailed);
    EXPECT_FALSE(QFile::exists(path("other.xml")));
}

TEST_F(DecoderConfigurationFiles, MissingAndEmptyFiles)
{
    EXPECT_EQ(thrownMessage<RTE::FileOpenError>([&] { DecoderConfiguration::load(path("missing.xml")); }),
              "Error opening file '" + path("missing.xml") + "'");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file then exists, so the failure comes from the XML reader and not from
    // opening.
    QFile(path("empty.xml")).open(QIODevice::WriteOnly);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { DecoderConfiguration::load(path("empty.xml")); }),
              "Reading frame decoder configuration failed:\nXML-error is:\nPremature end of document.");
    // Both saves aim at a folder that doesn't exist. The invalid configuration is reported first,
    // as a failed verification, and only the valid one gets as far as the write error.
    EXPECT_THROW(DecoderConfiguration().save(path("no-folder/decoder.xml")), RTE::VerificationFailed);
    EXPECT_THROW(DecoderConfiguration("a", "b", QVersionNumber(1)).save(path("no-folder/decoder.xml")),
                 RTE::FileWriteError);
}

TEST(DecoderConfigurationText, ChildrenInAnyOrderTrimmedAndTheLastDecoderWins)
{
    // The document has two decoders at different depths, and the later one replaces the earlier.
    // The id inside the unknown element is not taken as the decoder's own, and the spaces and line
    // breaks around the three texts are dropped.
    const DecoderConfiguration read = decoderConfigurationFrom(
        "<?xml version=\"1.0\"?>\n<streams><FrameDecoder><id>first</id><label>First</label>"
        "<minimalNoRixVersion>1</minimalNoRixVersion></FrameDecoder>\n"
        "<camera><FrameDecoder>\n  <minimalNoRixVersion> 10.2.0 </minimalNoRixVersion>\n"
        "  <unknown><id>inner</id></unknown>\n  <label>\n Mono12p to 16 bit </label>\n  <id>  mono-12p  </id>\n"
        "</FrameDecoder></camera></streams>\n");
    EXPECT_EQ(read, DecoderConfiguration("mono-12p", "Mono12p to 16 bit", QVersionNumber(10, 2, 0)));
}

TEST(DecoderConfigurationText, ADocumentWithoutDecoderIsNotValid)
{
    // The element name has to match in full: "FrameDecoders" is not a decoder, and its id is
    // ignored. This is no error, so callers have to ask isValid after loading.
    const DecoderConfiguration read = decoderConfigurationFrom("<FrameDecoders><id>x</id></FrameDecoders>");
    EXPECT_EQ(read, DecoderConfiguration());
    EXPECT_FALSE(read.isValid());
}

TEST(DecoderConfigurationText, DamagedDocumentsThrow)
{
    EXPECT_EQ(thrownMessage<RTE::ParseError>([] {
                  // The reported position is the end of the closing tag. On the third line the
                  // opening tag takes 21 characters, the text 3 and the closing tag 22, which
                  // makes column 46.
                  decoderConfigurationFrom("<FrameDecoder>\n<id>x</id>\n<minimalNoRixVersion>abc</minimalNoRixVersion>\n"
                                           "</FrameDecoder>");
              }),
              "Invalid version in line 3, column 46");
    const QString xmlError = thrownMessage<RTE::VerificationFailed>([] {
        // An element inside the id, where plain text is expected, counts as an XML error. Only the
        // start of the message is compared, which leaves the detail after it free.
        decoderConfigurationFrom("<FrameDecoder><id>a<b/></id><label>x</label></FrameDecoder>");
    });
    EXPECT_TRUE(xmlError.startsWith("Reading frame decoder configuration failed:\nXML-error is:\n")) << xmlError.toStdString();
    EXPECT_THROW(decoderConfigurationFrom("<FrameDecoder><id>a</id>"), RTE::VerificationFailed);
}

TEST(DecoderConfigurationText, DevicesThatCannotBeUsed)
{
    // A QBuffer that was never opened isn't readable, so loading stops before any XML is parsed.
    QBuffer closed;
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { DecoderConfiguration::load(closed); }),
              "Device is not readable.");

    QBuffer device;
    // The device itself would accept data. The empty result shows that the invalid configuration
    // was refused before the first byte, including the XML declaration.
    device.open(QIODevice::WriteOnly);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { DecoderConfiguration().save(device); }),
              "Invalid frame decoder configuration");
    EXPECT_TRUE(device.data().isEmpty());

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    const QString refused = thrownMessage<RTE::FileWriteError>(
        [&] { DecoderConfiguration("a", "b", QVersionNumber(1)).save(readOnly); });
    // A device has no file name, so the reason stands in the place where the message would quote
    // one. The text after the colon isn't compared.
    EXPECT_TRUE(refused.startsWith("Error writing to file 'Device is not writable.': ")) << refused.toStdString();
}

TEST(DecoderConfigurationText, TheCheckingConstructorNamesTheFirstGap)
{
    // The arguments are checked in the order ID, label, version. All three are missing here and
    // the ID is reported, and the following cases fill one more from the front.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { DecoderConfiguration("", "", QVersionNumber()); }),
              "Frame decoder ID is empty");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { DecoderConfiguration("a", "", QVersionNumber(1)); }),
              "Frame decoder label is empty");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { DecoderConfiguration("a", "b", QVersionNumber()); }),
              "Invalid minimal NoRix version for frame decoder");
}

} // namespace

} // namespace decoder_configuration_test_file
