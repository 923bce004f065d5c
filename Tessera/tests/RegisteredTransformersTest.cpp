/*
 * Checks the registry behind frameTransformers() and the meta type registrations for recorded
 * images. The first test compares the ids, in order, with a table, creates a transformer for each
 * row and then tries a second registration, which must throw and leave the count unchanged. The
 * second shows that two create calls give separate objects whose starting offset changes no pixel.
 * The third looks types up by name and walks a list of shared image pointers through a QVariant.
 */
#include "Tessera/AddOffset.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformers.h"
#include "Tessera/HorizontalMirror.h"
#include "Tessera/RecordedImage.h"
#include "Tessera/Rotate180.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QSequentialIterable>
#include <QVariant>

#include <memory>
#include <vector>

namespace registered_transformers_test_file {

using Category = DataObjects::FrameTransformer::Category;

namespace {

// One expected row: id is the lookup key, while label and category are compared with what the
// created object reports.
struct RegisteredTransformer
{
    const char* id;
    QString label;
    Category category;
};

// Each test runs in a process of its own, so the registry is as the load left it.
TEST(RegisteredTransformers, TheFourteenInTableOrder)
{
    // Written as an escape, so the expected labels do not depend on the encoding in which this
    // source is read.
    const QString degree = QStringLiteral("\u00B0");
    // The row order is part of the expectation, and it is not alphabetical:
    // "image-intensity-correction-2" follows the rotations. A new transformer needs a row at its
    // registry position and a new count at the end of the test.
    const std::vector<RegisteredTransformer> table = {
        {"add-offset", "Add fixed pixel offset", Category::Offset},
        {"background-subtraction", "Background subtraction", Category::Background},
        {"binning", "Bin image", Category::Binning},
        {"dark-image-subtraction", "Dark image subtraction", Category::DarkImage},
        {"horinzontal-mirror", "Horizontal mirroring", Category::Geometric},
        {"rotate-180", "Rotation by 180" + degree, Category::Geometric},
        {"rotate-ccw-90", "Counterclockwise rotation by 90" + degree, Category::Geometric},
        {"rotate-ccw-90-vertical-mirror", "Counterclockwise rotation by 90" + degree + " plus vertical mirror",
         Category::Geometric},
        {"rotate-cw-90", "Clockwise rotation by 90" + degree, Category::Geometric},
        {"rotate-cw-90-vertical-mirror", "Clockwise rotation by 90" + degree + " plus vertical mirror",
         Category::Geometric},
        {"image-intensity-correction-2", "Intensity correction 2", Category::IntensityCorrection2},
        {"intensity-correction-1", "Intensity correction 1", Category::IntensityCorrection1},
        {"vertical-mirror", "Vertical mirroring", Category::Geometric},
        {"white-image-correction", "White image subtraction", Category::WhiteImage},
    };
    const DataObjects::FrameTransformers& registry = DataObjects::frameTransformers();
    QStringList ids;
    for (const RegisteredTransformer& entry : table)
        ids << QString::fromLatin1(entry.id);
    // Comparing whole lists catches a missing id, an extra one and a changed order at once.
    EXPECT_EQ(registry.ids(), ids);
    for (const RegisteredTransformer& entry : table) {
        const auto created = registry.create(QString::fromLatin1(entry.id));
        // create returns a holder that may be empty around a pointer that may be null, so both
        // levels are tested before the double dereferences below.
        ASSERT_TRUE(created && *created) << entry.id;
        EXPECT_EQ((*created)->label(), entry.label) << entry.id;
        EXPECT_EQ((*created)->category(), entry.category) << entry.id;
        EXPECT_EQ((*created)->minimalNoRixVersion(), QVersionNumber(10, 2, 0)) << entry.id;
    }
    EXPECT_NE(dynamic_cast<DataObjects::HorizontalMirror*>(registry.create("horinzontal-mirror")->get()), nullptr);
    EXPECT_NE(dynamic_cast<DataObjects::Rotate180*>(registry.create("rotate-180")->get()), nullptr);
    EXPECT_FALSE(registry.exists("horizontal-mirror"));
    // The message names the transformer by its label and gives the id in brackets. The count
    // checked afterwards shows that the refused call added nothing.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                  [] { DataObjects::frameTransformers().registerTransformer<DataObjects::AddOffset>(); }),
              "Frame transformer 'Add fixed pixel offset' is already registered (id: add-offset");
    EXPECT_EQ(registry.ids().size(), 14);
}

TEST(RegisteredTransformers, CreatedOffsetsStartAtZero)
{
    auto first = DataObjects::frameTransformers().create("add-offset");
    auto second = DataObjects::frameTransformers().create("add-offset");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->get(), second->get());
    // Using both ends of the 16-bit range exposes a nonzero offset even if results are clamped: +1
    // would turn 0 into 1, and -1 would turn 65535 into 65534.
    for (const auto* created : {first->get(), second->get()}) {
        ASSERT_NE(dynamic_cast<const DataObjects::AddOffset*>(created), nullptr);
        DataObjects::FrameData frame(QSize(2, 1));
        frame.data()[0] = 0;
        frame.data()[1] = 65535;
        // The frame is moved into the call, so only the result may be read from here on.
        const DataObjects::FrameData result = created->transformed(std::move(frame));
        EXPECT_EQ(std::vector<unsigned short>(result.begin(), result.end()), (std::vector<unsigned short>{0, 65535}));
    }
}

TEST(RegisteredTransformers, RecordedImageListsTravelInVariants)
{
    // The name is looked up before fromType is used for the same type, so the lookup has to find a
    // registration made earlier.
    const QMetaType single = QMetaType::fromName("DataObjects::RecordedImage::SPtr");
    ASSERT_TRUE(single.isValid());
    EXPECT_EQ(single, QMetaType::fromType<DataObjects::RecordedImage::SPtr>());
    // The alias and the spelled-out shared_ptr name must both lead to the same meta type.
    EXPECT_EQ(QMetaType::fromName("std::shared_ptr<DataObjects::RecordedImage>"), single);
    const QMetaType list = QMetaType::fromName("std::vector<DataObjects::RecordedImage::SPtr>");
    ASSERT_TRUE(list.isValid());
    EXPECT_EQ(list, QMetaType::fromType<std::vector<DataObjects::RecordedImage::SPtr>>());

    const std::vector<DataObjects::RecordedImage::SPtr> images = {std::make_shared<DataObjects::RecordedImage>(),
                                                                  std::make_shared<DataObjects::RecordedImage>()};
    QVariant held = QVariant::fromValue(images);
    // The iterable gives access to the elements without the caller naming the vector type, which
    // is what generic variant code relies on.
    ASSERT_TRUE(held.canConvert<QSequentialIterable>());
    const QSequentialIterable iterable = held.value<QSequentialIterable>();
    std::vector<DataObjects::RecordedImage*> seen;
    for (const QVariant& element : iterable)
        seen.push_back(element.value<DataObjects::RecordedImage::SPtr>().get());
    // Equal addresses in equal order show that the variant hands out the same images and not
    // copies of them.
    EXPECT_EQ(seen, (std::vector<DataObjects::RecordedImage*>{images[0].get(), images[1].get()}));
    // The read-only walk above does not cover this: a mutable view is what lets code holding only
    // the variant change the list in place.
    EXPECT_TRUE(QMetaType::hasRegisteredMutableViewFunction(list, QMetaType::fromType<QIterable<QMetaSequence>>()));
}

} // namespace

} // namespace registered_transformers_test_file
