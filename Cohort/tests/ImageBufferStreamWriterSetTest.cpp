// The write-only set that records appended buffers into a stream set.
#include "SideStreamTestSupport.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/ImageBufferStreamWriterSet.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace image_buffer_stream_writer_set_test_file {

namespace {

using SetApi::ImageBufferStreamWriterSet;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;

// All six pixels of the 3 x 2 frame carry the same value, so a single pixel read back tells which
// buffer was stored at an index.
std::unique_ptr<BufferApi::I_Buffer> WordBuffer(unsigned short value)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_Frame* frame = buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_WORD);
    frame->FillData(value);
    return buffer;
}

TEST(ImageBufferStreamWriterSet, RecordsTheNextIndexOnly)
{
    Folder folder;
    // Backslashes, a doubled slash and the ".set" suffix are cleaned away.
    QString given = folder.Path(QStringLiteral("Recording.set"));
    // The path handed in ends in two backslashes and "Recording.set", while the set has to report
    // the form with one forward slash and no suffix.
    given.replace(QStringLiteral("/Recording"), QStringLiteral("\\\\Recording"));
    const QString path = folder.Path(QStringLiteral("Recording"));
    QStringList created;
    // The receiver ties the connection to its own lifetime. It is declared after the list, so it
    // is destroyed first and the lambda cannot run on a list that is gone. The direct connection
    // runs the lambda during the signal, without an event loop.
    QObject receiver;
    QObject::connect(&SetApi::C_SetFactory::Instance(), &SetApi::C_SetFactory::SetCreated, &receiver,
                     [&](const QString& set) { created << set; }, Qt::DirectConnection);
    {
        ImageBufferStreamWriterSet set(given, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING);
        EXPECT_EQ(set.GetPath(), path);
        EXPECT_EQ(set.GetTitle(), QStringLiteral("Recording"));
        EXPECT_EQ(set.GetTypeIdentifier(), QStringLiteral("StreamSet"));
        EXPECT_EQ(set.GetSetType(), SetApi::I_Set::SET_TYPE_IMAGE_RECORDING);
        EXPECT_TRUE(set.IsOpen());
        EXPECT_TRUE(set.isEmpty());
        // Starting at 9 shows that GetInfo writes all three zeros for an empty set and does not
        // just leave the arguments alone.
        unsigned int count = 9, first = 9, last = 9;
        set.GetInfo(count, first, last);
        EXPECT_EQ((std::vector<unsigned int>{count, first, last}), (std::vector<unsigned int>{0, 0, 0}));
        // Packing can be chosen as long as no image is stored; after the first one the same calls
        // throw, as checked further down.
        EXPECT_TRUE(set.SetPackTypeWord(2));
        EXPECT_FALSE(set.SetPackTypeFloat(2));

        // The temporary buffer is destroyed at the end of this statement, so the set must not rely
        // on the pointer afterwards.
        set.StoreBuffer(WordBuffer(1).get(), 0);
        set.StoreBuffer(WordBuffer(2).get(), 1);
        // The next index is 2, so 5 would leave a gap. The first check looks at the exception's
        // text, which is empty, the second at its type; neither attempt may change the size.
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set.StoreBuffer(WordBuffer(3).get(), 5); }), QString());
        EXPECT_THROW(set.StoreBuffer(WordBuffer(3).get(), 5), RTE::VerificationFailed);
        EXPECT_EQ(set.getSize(), 2u);
        // Appending takes the next index, 2, and GetInfo then gives count 3, first 0 and last 2.
        set.AppendBuffer(WordBuffer(3).get());
        EXPECT_EQ(set.getSize(), 3u);
        set.GetInfo(count, first, last);
        EXPECT_EQ((std::vector<unsigned int>{count, first, last}), (std::vector<unsigned int>{3, 0, 2}));
        EXPECT_THROW(set.LoadBuffer(0), RTE::LogicError);
        EXPECT_EQ(MessageOf([&] { set.SetPackTypeWord(0); }),
                  QStringLiteral("Can't change storage parameters after storage of first image."));
        EXPECT_EQ(MessageOf([&] { set.SetPackTypeFloat(0); }),
                  QStringLiteral("Can't change storage parameters after storage of first image."));
        // A buffer the writer refuses does not count.
        std::unique_ptr<BufferApi::I_Buffer> empty(BufferApi::CreateBuffer());
        EXPECT_EQ(MessageOf([&] { set.AppendBuffer(empty.get()); }), QStringLiteral("Buffer must not be empty"));
        EXPECT_EQ(set.getSize(), 3u);
        set.Close();
        // Closing does not announce the set. The signal is expected once the set is destroyed at
        // the end of this block, which is why the block exists.
        EXPECT_TRUE(created.isEmpty());
    }
    EXPECT_EQ(created, QStringList{path});
    SetApi::ImsFrameReader reader;
    reader.Open(path + QStringLiteral("/Frame0"));
    ASSERT_EQ(reader.GetImageCount(), 3u);
    unsigned short pixels[6];
    // Index 2 is the appended buffer: its value 3 in the last pixel shows that the refused calls
    // before and after it left no frame of their own in the stream.
    reader.LoadFrame(2, 0, pixels);
    EXPECT_EQ(pixels[5], 3);
}

} // namespace

} // namespace image_buffer_stream_writer_set_test_file
