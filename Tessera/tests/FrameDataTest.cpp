/*
 * Checks the two in-memory frame kinds, 16-bit words and floats, and their way to disk and back.
 * The shape tests compare the reported size, byte count and data pointer for normal, zero and
 * negative sides. The typed tests run one sequence of copies, moves and release on both kinds and
 * follow a single pixel array by its address. The file tests save into a temporary folder and load
 * again, also with the wrong kind of loader and with missing or damaged files.
 */
#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>
#include <vector>

namespace frame_data_test_file {

using DataObjects::FloatFrame;
using DataObjects::FrameData;

namespace {

// One size to build from and the size each frame kind must then report. The last field says
// whether the float frame has an array, which its size alone does not tell.
struct FrameShape
{
    QSize built;
    QSize word;
    QSize floating;
    bool floatHoldsArray;
};

class FrameShapes : public ::testing::TestWithParam<FrameShape>
{
};

// Checks that the size accessors, the iterators and the data pointer agree with each other.
template <class Frame>
void expectFrameShape(const Frame& frame, const QSize& size, bool holdsArray, std::uint64_t elementBytes)
{
    EXPECT_EQ(frame.frameSize(), size);
    EXPECT_EQ(frame.width(), std::uint64_t(size.width()));
    EXPECT_EQ(frame.height(), std::uint64_t(size.height()));
    EXPECT_EQ(frame.size(), std::uint64_t(size.width()) * std::uint64_t(size.height()));
    EXPECT_EQ(frame.dataSize(), frame.size() * elementBytes);
    // Here empty() means that there is no array, not that there are no pixels: a float frame of 0
    // x 5 has size 0 and is still not empty.
    EXPECT_EQ(frame.empty(), !holdsArray);
    EXPECT_EQ(frame.data() != nullptr, holdsArray);
    EXPECT_EQ(std::uint64_t(frame.end() - frame.begin()), frame.size());
    EXPECT_EQ(frame.cbegin(), frame.begin());
}

// A word frame is expected to have an array exactly when its reported size has pixels, so only the
// float frame needs a flag of its own. The last argument is the bytes per element, 2 for words and
// 4 for floats.
TEST_P(FrameShapes, SidesThatHoldNoPixels)
{
    const FrameShape& shape = GetParam();
    expectFrameShape(FrameData(shape.built), shape.word, !shape.word.isEmpty(), 2);
    expectFrameShape(FloatFrame(shape.built), shape.floating, shape.floatHoldsArray, 4);
}

// With one side zero the word frame falls back to 0 x 0 without an array, while the float frame
// keeps the sides as given and a non-null pointer. A negative side gives 0 x 0 without an array in
// both.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameShapes,
                         ::testing::Values(FrameShape{{3, 2}, {3, 2}, {3, 2}, true},
                                           FrameShape{{0, 5}, {0, 0}, {0, 5}, true},
                                           FrameShape{{5, 0}, {0, 0}, {5, 0}, true},
                                           FrameShape{{0, 4}, {0, 0}, {0, 4}, true},
                                           FrameShape{{-1, 4}, {0, 0}, {0, 0}, false},
                                           FrameShape{{-1, -1}, {0, 0}, {0, 0}, false}));

// Pixels 1, 2, 3, ... in memory order, so 3 x 2 holds 1 to 6 and a shifted or swapped pixel
// changes the comparison.
template <class Frame>
Frame countingFrame(const QSize& size)
{
    Frame frame(size);
    std::iota(frame.begin(), frame.end(), 1);
    return frame;
}

template <class Frame>
class FrameValues : public ::testing::Test
{
};

using FrameKinds = ::testing::Types<FrameData, FloatFrame>;
TYPED_TEST_SUITE(FrameValues, FrameKinds);

TYPED_TEST(FrameValues, CopiesOwnTheirPixelsAndMovesPassThemOn)
{
    TypeParam original = countingFrame<TypeParam>(QSize(3, 2));
    // This address stands for the original array in the rest of the test: a copy must differ from
    // it, a move must keep it.
    const auto* pixels = original.data();

    TypeParam copy(original);
    EXPECT_NE(copy.data(), pixels);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), original.begin(), original.end()));

    TypeParam moved(std::move(original));
    EXPECT_EQ(moved.data(), pixels);
    EXPECT_EQ(original.frameSize(), QSize(0, 0));
    EXPECT_TRUE(original.empty());

    // Starts with an array of another size, so the assignment has to replace both the pixels and
    // the sides.
    TypeParam assigned(QSize(1, 1));
    assigned = moved;
    EXPECT_EQ(assigned.frameSize(), QSize(3, 2));
    EXPECT_NE(assigned.data(), pixels);
    // Self-assignment must not free the pixels before they are copied. The comparison needs moved
    // to be intact, so it comes before the move below.
    const auto& itself = assigned;
    assigned = itself;
    EXPECT_TRUE(std::equal(assigned.begin(), assigned.end(), moved.begin(), moved.end()));

    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), pixels);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.frameSize(), QSize(0, 0));
    // Moving a frame onto itself must keep its array too.
    auto& same = assigned;
    assigned = std::move(same);
    EXPECT_EQ(assigned.data(), pixels);

    // release() hands the array to the caller and leaves a frame of 0 x 0, so the test has to
    // delete[] it itself.
    auto* released = assigned.release();
    EXPECT_EQ(released, pixels);
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(assigned.width(), 0u);
    EXPECT_EQ(assigned.height(), 0u);
    delete[] released;
}

// Each test gets its own temporary folder, which is removed together with the fixture.
class FrameFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

// The same two file names serve all three sizes, so a save must also replace an older file of
// another size.
TEST_F(FrameFiles, WordAndFloatFramesComeBackEqual)
{
    for (const QSize size : {QSize(1, 1), QSize(3, 5), QSize(4, 2)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const FrameData word = countingFrame<FrameData>(size);
        DataObjects::FrameDataIo::save(path("word.im7"), word);
        const auto loadedWord = DataObjects::FrameDataIo::loadWord(path("word.im7"));
        ASSERT_TRUE(loadedWord);
        EXPECT_EQ(loadedWord->frameSize(), size);
        EXPECT_TRUE(std::equal(loadedWord->begin(), loadedWord->end(), word.begin(), word.end()));
        // A file of the other kind gives an empty result and no exception, unlike a missing or
        // damaged file.
        EXPECT_FALSE(DataObjects::FrameDataIo::loadFloat(path("word.im7")));

        FloatFrame floating = countingFrame<FloatFrame>(size);
        // A negative fraction cannot be held in a 16-bit word, so a float frame stored by way of
        // words would fail here.
        floating.data()[0] = -0.5f;
        DataObjects::FrameDataIo::save(path("float.im7"), floating);
        const auto loadedFloat = DataObjects::FrameDataIo::loadFloat(path("float.im7"));
        ASSERT_TRUE(loadedFloat);
        EXPECT_EQ(loadedFloat->frameSize(), size);
        EXPECT_TRUE(std::equal(loadedFloat->begin(), loadedFloat->end(), floating.begin(), floating.end()));
        EXPECT_FALSE(DataObjects::FrameDataIo::loadWord(path("float.im7")));
    }
}

// Neither new nor new/folder exists beforehand: save() has to create both and append .im7 to the
// name.
TEST_F(FrameFiles, APathWithoutSuffixGetsItsFolderAndIm7)
{
    const FrameData word = countingFrame<FrameData>(QSize(4, 3));
    DataObjects::FrameDataIo::save(path("new/folder/dark"), word);
    ASSERT_TRUE(QFile::exists(path("new/folder/dark.im7")));
    const auto loaded = DataObjects::FrameDataIo::loadWord(path("new/folder/dark.im7"));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(std::equal(loaded->begin(), loaded->end(), word.begin(), word.end()));
}

TEST_F(FrameFiles, AMissingOrDamagedFileThrows)
{
    EXPECT_THROW(DataObjects::FrameDataIo::loadWord(path("missing.im7")), RTE::Exception);
    QFile damaged(path("damaged.im7"));
    damaged.open(QIODevice::WriteOnly);
    damaged.write("IM7 but not really");
    // Closing writes the buffered bytes out, so the loader meets the bad content and not an empty
    // file.
    damaged.close();
    EXPECT_THROW(DataObjects::FrameDataIo::loadFloat(path("damaged.im7")), RTE::Exception);
}

} // namespace

} // namespace frame_data_test_file
