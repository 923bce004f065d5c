/*
 * Tests the factory that creates shapes from a type identifier. It is one instance per process,
 * filled at load, so whatever a test registers or clears there is seen by the tests after it. A
 * refused registration therefore has to leave it unchanged, and the test that clears it has to
 * fill it again.
 */
#include "ShapeTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace shape_factory_test_file {

namespace {

using DataObjects::ShapeFactory;

ShapeFactory& factory()
{
    return ShapeFactory::instance();
}

TEST(ShapeFactory, CreatesEveryKindRegisteredAtLoad)
{
    for (const auto& kind : RegisteredShapeKinds()) {
        SCOPED_TRACE(kind.typeId.toStdString());
        const auto shape = factory().createShape(kind.typeId);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetTypeId(), kind.typeId);
        // A created shape must equal what the kind's own creator yields, not the sample, which may
        // hold other values.
        EXPECT_TRUE(*shape == *kind.create());
        EXPECT_EQ(kind.sample->GetTypeId(), kind.typeId);
    }
}

TEST(ShapeFactory, RefusesUnregisteredTypesCaseSensitively)
{
    // "ellipse" differs from the registered "Ellipse" just in case, and the empty identifier gets
    // the same refusal as an unknown one.
    for (const char* typeId : {"Polyline", "AngleMeasurementShape", "ellipse", ""}) {
        const QString id = QString::fromUtf8(typeId);
        EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { factory().createShape(id); }),
                  QStringLiteral("No creator for shape type '%1'").arg(id));
    }
}

TEST(ShapeFactory, RefusedRegistrationsLeaveTheFactoryAsItWas)
{
    const auto point = [] { return DataObjects::PointShape::Create(); };
    EXPECT_EQ(thrownMessage<RTE::InvalidRequest>([&] { factory().registerCreator(QStringLiteral("Ellipse"), point); }),
              QStringLiteral("Creator for shape type 'Ellipse' already registered"));
    // The creator offered above makes points, so getting an ellipse proves that the first
    // registration still stands.
    EXPECT_EQ(factory().createShape(QStringLiteral("Ellipse"))->GetTypeId(), QStringLiteral("Ellipse"));

    // The empty identifier is tested before the empty creator.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { factory().registerCreator(QString(), {}); }),
              QStringLiteral("Bad ShapeFactory::registerCreator(): Empty type string"));
    EXPECT_THROW(factory().registerCreator(QStringLiteral("Star"), {}), RTE::InvalidArgumentError);
    // A refused empty creator must not leave "Star" behind as a known type.
    EXPECT_THROW(factory().createShape(QStringLiteral("Star")), RTE::InvalidRequest);
}

TEST(ShapeFactory, ClearRefusesEverythingUntilRegisteredAgain)
{
    factory().clear();
    EXPECT_THROW(factory().createShape(QStringLiteral("Point")), RTE::InvalidRequest);
    EXPECT_EQ(factory().registerCreator(QStringLiteral("Point"), &DataObjects::PointShape::Create), 0);
    EXPECT_EQ(factory().createShape(QStringLiteral("Point"))->GetTypeId(), QStringLiteral("Point"));
    EXPECT_THROW(factory().createShape(QStringLiteral("Line")), RTE::InvalidRequest);

    // Back to the state after load for whatever runs next in this process.
    factory().clear();
    // The clear above is needed because "Point" is registered by now, and registering it twice
    // throws.
    for (const auto& kind : RegisteredShapeKinds())
        factory().registerCreator(kind.typeId, kind.create);
}

} // namespace

} // namespace shape_factory_test_file
