// Mask streams and the reader plug-in records of the stream readers: a mask stream is never
// compressed and is found again by the reader its writer names; the records in the factory.
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/MaskReader.h"
#include "Cohort/ReaderWriter/MaskWriter.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"

#include "Keel/PluginFactory.h"
#include "Keel/PluginRegistry.h"
#include "Keel/UnmanagedMemory.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mask_stream_test_file {

namespace {

using SideStreamTest::Folder;

// Checks the plug-ins that read streams back, through the factory that hands them out. One test
// writes masks while the process-wide strategy asks for Zlib, then lets the factory build the
// reader that the writer names and compares the frames. The other walks the table of records,
// taking each plug-in out of the factory and putting it back. The strategy and the factory are
// shared by the whole process, so each test must leave them as it found them.
struct Record
{
    // The factory's first key. A plug-in gives it back from GetPluginName, while the name below
    // comes back from GetPluginType.
    const char* category;
    const char* name;
    const char* description;
    // Plain function pointers to static members, so that a record can be taken out and put back
    // without creating a plug-in.
    void (*unregister)();
    void (*reregister)();
};

// The order counts: records are unregistered from the end and registered from the start, and the
// step that throws runs after index 1, so two records still follow it.
const Record Records[] = {
    {"Cohort.Recording.FrameReader", "Images_16bit_8Bit",
     "Reader for raw images with 16- or 8-bit, optionally compressed, for float and for double and for bool images.",
     &SetApi::ImsFrameReader::pluginUnregister, &SetApi::ImsFrameReader::pluginRegister},
    {"Cohort.Recording.MaskFrameReader", "Masks", "Reader for 8-bit (bool) mask data.",
     &SetApi::MaskReader::pluginUnregister, &SetApi::MaskReader::pluginRegister},
    {"Cohort.Recording.ScalarFieldFrameReader", "ScalarField",
     "Reader for scalar field data of type word, float or double.", &SetApi::C_ScalarFieldReader::pluginUnregister,
     &SetApi::C_ScalarFieldReader::pluginRegister},
    {"Cohort.Recording.AttributeReader", "AttributeReaderV1", "Reader for attributes of recording V1.",
     &SetApi::Private::C_AttributeReader::pluginUnregister, &SetApi::Private::C_AttributeReader::pluginRegister},
};

// The writer's stream, written with a codec asked for by the process-wide strategy, is read back
// by the plug-in that the factory gives for the writer's reader category and name.
TEST(MaskStream, NeverCompressedAndReadByTheReaderItNames)
{
    Folder folder;
    const QString prefix = folder.Path(QStringLiteral("Mask0"));
    // Kept to be put back later, as the strategy applies to every image writer in the process.
    const SetApi::ImageWritingStrategy previous = SetApi::ImageWriter::writingStrategy();
    SetApi::ImageWritingStrategy zlib = previous;
    zlib.compressionName = QStringLiteral("Zlib");
    SetApi::ImageWriter::setWritingStrategy(zlib);
    const bool frames[2][6] = {{true, false, true, true, false, false}, {false, false, true, true, true, false}};
    {
        // The writer lives only in this block, so it is gone before its file is read. Its frames
        // have 3 x 2 pixels, the six values of each row above.
        SetApi::MaskWriter writer(3, 2, 1);
        writer.Open(prefix);
        // The reference keeps the array type, so sizeof gives the size of all six values; with a
        // plain auto it would be the size of a pointer. The cast is needed because the memory
        // wrapper takes a pointer to non-const.
        for (const auto& frame : frames)
            writer.AppendFrame(RTE::UnmanagedMemory(const_cast<bool*>(frame), sizeof frame));
        EXPECT_EQ(writer.GetCorrespondingReaderType(), QStringLiteral("Cohort.Recording.MaskFrameReader"));
        EXPECT_EQ(writer.GetCorrespondingReaderName(), QStringLiteral("Masks"));
        EXPECT_EQ(writer.GetFormatDescription(), QStringLiteral("Morvane mask stream format"));
        EXPECT_EQ(writer.bytePerPixel(), 1u);
        EXPECT_EQ(writer.compressorName(), QString());
        // Put back before the first ASSERT, which would leave the test early on failure and let
        // the Zlib strategy leak into later tests.
        SetApi::ImageWriter::setWritingStrategy(previous);
    }
    // The header names no codec: 32 zero bytes at offset 24.
    EXPECT_EQ(SideStreamTest::ReadBytes(prefix + QStringLiteral("-0.ims")).mid(24, 32), QByteArray(32, '\0'));

    // This writer is never opened; it only supplies the category and name, so the lookup uses no
    // name spelled out here.
    const SetApi::MaskWriter writer(3, 2, 1);
    std::unique_ptr<RTE::I_Plugin> plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(
        writer.GetCorrespondingReaderType().toStdString(), writer.GetCorrespondingReaderName().toStdString());
    // The plug-in pointer stays the owner and must outlive this one. A null result ends the test
    // at the ASSERT, before the reader is used.
    auto* reader = dynamic_cast<SetApi::MaskReader*>(plugin.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetPluginName(), "Cohort.Recording.MaskFrameReader");
    EXPECT_EQ(reader->GetPluginType(), "Masks");
    EXPECT_EQ(reader->GetPluginDescription(), "Reader for 8-bit (bool) mask data.");
    // The reader takes the same prefix as the writer; the "-0.ims" of the file is not part of it.
    reader->Open(prefix);
    EXPECT_TRUE(reader->IsBoolData());
    // Each appended frame counts as an image of its own, so both are read below as frame 0.
    ASSERT_EQ(reader->GetImageCount(), 2u);
    for (unsigned int image = 0; image < 2; ++image) {
        bool values[6];
        reader->LoadFrame(image, 0, values);
        EXPECT_EQ(std::vector<bool>(values, values + 6), std::vector<bool>(frames[image], frames[image] + 6));
    }
}

TEST(StreamReaderPlugins, FourRecordsAfterLoadAndNoneAfterUnload)
{
    RTE::C_PluginFactory& factory = RTE::C_PluginFactory::GetInstance();
    for (const Record& record : Records) {
        SCOPED_TRACE(record.category);
        // The whole list is compared, so a second plug-in in the category fails as well as a
        // missing one.
        EXPECT_EQ(factory.GetListOfPluginTypes(record.category), std::vector<std::string>{record.name});
        EXPECT_EQ(factory.GetListOfPluginDescriptions(record.category), std::vector<std::string>{record.description});
        std::unique_ptr<RTE::I_Plugin> plugin = factory.CreatePluginObjectPtr(record.category, record.name);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->GetPluginName(), record.category);
        EXPECT_EQ(plugin->GetPluginType(), record.name);
        EXPECT_EQ(plugin->GetPluginDescription(), record.description);
    }
    EXPECT_TRUE(factory.GetListOfPluginTypes("Cohort.Recording.MaskReader").empty());
    // The temporary owner lives until the end of the full expression, so the object still exists
    // while it is cast and compared.
    EXPECT_NE(dynamic_cast<SetApi::ImsFrameReader*>(
                  factory.CreatePluginObjectPtr("Cohort.Recording.FrameReader", "Images_16bit_8Bit").get()),
              nullptr);
    // This relies on every earlier test in the process having cleared the errors it caused.
    EXPECT_TRUE(factory.GetRegistrationErrors().empty());

    // Other plug-ins may be registered too, so the counts below are compared with this one and not
    // with a fixed number.
    const unsigned int all = factory.GetNumberOfPlugins();
    for (auto record = std::rbegin(Records); record != std::rend(Records); ++record)
        record->unregister();
    // Asking for a plug-in that is gone gives null and does not throw.
    for (const Record& record : Records)
        EXPECT_EQ(factory.CreatePluginObjectPtr(record.category, record.name), nullptr);
    EXPECT_EQ(factory.GetNumberOfPlugins(), all - 4);

    // Registration again, as at load, with a step between that throws: one error, the rest there.
    for (std::size_t r = 0; r < std::size(Records); ++r) {
        // The throwing step runs between records 1 and 2. RunRegistration turns the exception into
        // an entry in the error list, so the loop goes on and records 2 and 3 are registered as
        // well.
        Records[r].reregister();
        if (r == 1)
            RTE::C_PluginRegistry::RunRegistration([] { throw std::runtime_error("no creator"); });
    }
    EXPECT_EQ(factory.GetRegistrationErrors(),
              std::vector<std::string>{"Exception during plugin auto registration: no creator"});
    // The full count is back: the failed step neither added a plug-in nor cost one.
    EXPECT_EQ(factory.GetNumberOfPlugins(), all);
    factory.ClearRegistrationErrors();
    // The member form only deregisters.
    SetApi::MaskReader().pluginAutoRegister();
    EXPECT_EQ(factory.CreatePluginObjectPtr("Cohort.Recording.MaskFrameReader", "Masks"), nullptr);
    // Registered once more because the factory outlives the test; without this, later lookups of
    // the mask reader in the same process would get null.
    SetApi::MaskReader::pluginRegister();
}

} // namespace

} // namespace mask_stream_test_file
