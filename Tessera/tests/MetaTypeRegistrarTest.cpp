/*
 * Checks that Qt's meta type system can find the data object types by their textual names,
 * including several spellings for one type. The first test collects results from name lookups
 * alone and only then compares them with types obtained from templates, because that second path
 * could itself register a type and hide a missing name. The other tests compare ids across
 * spellings and follow an attribute bundle through creation, copying and release inside a
 * QVariant.
 */
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/Variant.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/XYPlotList.h"

#include "Keel/tests/QStringPrinter.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace meta_type_registrar_test_file {

using namespace DataObjects;

namespace {

struct Expected
{
    const char* name;
    // A function pointer rather than a QMetaType, so building the table does not yet call fromType
    // for any row.
    QMetaType (*type)();
};

template <typename T>
QMetaType TypeOf()
{
    return QMetaType::fromType<T>();
}

// Each test runs in a process of its own, so the names found here were registered by the load.
TEST(DataObjectMetaTypes, EveryNameFindsItsTypeAfterLoad)
{
    // No application object exists at this point, so the lookups below cannot depend on one having
    // been created.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    const Expected table[] = {
        {"std::shared_ptr<DataObjects::Variant>", &TypeOf<std::shared_ptr<Variant>>},
        {"std::shared_ptr<const DataObjects::Variant>", &TypeOf<std::shared_ptr<const Variant>>},
        {"std::shared_ptr<const DataObjects::ImageBufferVariant>", &TypeOf<ImageBufferVariant::ConstSPtr>},
        {"std::shared_ptr<DataObjects::ImageBufferVariant>", &TypeOf<std::shared_ptr<ImageBufferVariant>>},
        {"DataObjects::ImageBufferVariant::ConstSPtr", &TypeOf<ImageBufferVariant::ConstSPtr>},
        {"DataObjects::ImageVariant::SPtr", &TypeOf<ImageVariant::SPtr>},
        {"DataObjects::VectorField::SPtr", &TypeOf<VectorField::SPtr>},
        {"DataObjects::VectorBuffer::ConstSPtr", &TypeOf<VectorBuffer::ConstSPtr>},
        {"std::shared_ptr<const DataObjects::VectorBuffer>", &TypeOf<VectorBuffer::ConstSPtr>},
        {"DataObjects::ProfileDataList", &TypeOf<ProfileDataList>},
        {"std::shared_ptr<DataObjects::XYPlotList>", &TypeOf<std::shared_ptr<XYPlotList>>},
        {"DataObjects::GlobalAndFrameAttributes", &TypeOf<GlobalAndFrameAttributes>},
        {"uint32_t", &TypeOf<std::uint32_t>},
        {"std::shared_ptr<const BufferApi::I_Buffer>", &TypeOf<std::shared_ptr<const BufferApi::I_Buffer>>},
    };
    // Look every name up before any type is asked for its id, which would register it.
    std::vector<QMetaType> found;
    for (const Expected& entry : table)
        found.push_back(QMetaType::fromName(entry.name));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The assertion stops at the first unknown name, since comparing an invalid type would add
        // nothing; the streamed name tells which row failed.
        ASSERT_TRUE(found[i].isValid()) << table[i].name;
        EXPECT_EQ(found[i], table[i].type()) << table[i].name;
    }
    EXPECT_EQ(QMetaType::fromName("DataObjects::ImageBufferVariant::ConstSPtr"),
              QMetaType::fromName("std::shared_ptr<const DataObjects::ImageBufferVariant>"));
    EXPECT_EQ(QMetaType::fromName("DataObjects::VectorBuffer::ConstSPtr"),
              QMetaType::fromName("std::shared_ptr<const DataObjects::VectorBuffer>"));
    // The fixed-width name must lead to Qt's built-in unsigned int type, not to a separate custom
    // type with an id of its own.
    EXPECT_EQ(QMetaType::fromName("uint32_t").id(), QMetaType::UInt);
}

TEST(DataObjectMetaTypes, DeclaredNamesAreAliasesOfOneType)
{
    EXPECT_EQ(qMetaTypeId<ImageBufferVariant::ConstSPtr>(),
              QMetaType::fromName("DataObjects::ImageBufferVariant::ConstSPtr").id());
    EXPECT_EQ(qMetaTypeId<VectorBuffer::ConstSPtr>(),
              QMetaType::fromName("std::shared_ptr<const DataObjects::VectorBuffer>").id());
}

TEST(DataObjectMetaTypes, VariantHoldsAttributeBundleByValue)
{
    const QMetaType type = QMetaType::fromName("DataObjects::GlobalAndFrameAttributes");
    ASSERT_TRUE(type.isValid());

    // Given a type but no data, QVariant default-constructs the value, so the bundle starts
    // without frames.
    const QVariant empty{type};
    ASSERT_EQ(empty.metaType(), type);
    EXPECT_TRUE(empty.value<GlobalAndFrameAttributes>().frames.empty());

    GlobalAndFrameAttributes attributes;
    attributes.global.setAttributeValue("Label", std::string("first"));
    attributes.frames.resize(2);
    // QVariant copies the object behind the pointer. The edits that follow change only the local
    // bundle, so the variant must still hold "first" and two frames.
    QVariant held{type, &attributes};
    attributes.global.setAttributeValue("Label", std::string("changed"));
    attributes.frames.clear();

    QVariant copy = held;
    // Dropping the first variant before reading shows that the copy keeps the value alive by
    // itself.
    held = QVariant();
    const auto value = copy.value<GlobalAndFrameAttributes>();
    EXPECT_EQ(value.frames.size(), 2u);
    EXPECT_EQ(getAttributeValue(value, "Label"), QStringLiteral("first"));
}

} // namespace

} // namespace meta_type_registrar_test_file
