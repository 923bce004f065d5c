#include "Tessera/MetaTypeRegistrar.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/RecordedImage.h"
#include "Tessera/Variant.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/XYPlotList.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects::Private {

namespace {

// Registers the type under its own name and, when the normalised name differs, the name
// as an alias of it.
template <typename T>
void Register(const char* name)
{
    static_cast<void>(qRegisterMetaType<T>(name));
}

} // namespace

MetaTypeRegistrar::MetaTypeRegistrar()
{
    Register<std::shared_ptr<Variant>>("std::shared_ptr<DataObjects::Variant>");
    Register<std::shared_ptr<const Variant>>("std::shared_ptr<const DataObjects::Variant>");
    Register<ImageBufferVariant::ConstSPtr>("std::shared_ptr<const DataObjects::ImageBufferVariant>");
    Register<std::shared_ptr<ImageBufferVariant>>("std::shared_ptr<DataObjects::ImageBufferVariant>");
    Register<ImageBufferVariant::ConstSPtr>("DataObjects::ImageBufferVariant::ConstSPtr");
    Register<ImageVariant::SPtr>("DataObjects::ImageVariant::SPtr");
    Register<VectorField::SPtr>("DataObjects::VectorField::SPtr");
    Register<VectorBuffer::ConstSPtr>("DataObjects::VectorBuffer::ConstSPtr");
    Register<VectorBuffer::ConstSPtr>("std::shared_ptr<const DataObjects::VectorBuffer>");
    Register<RecordedImage::SPtr>("DataObjects::RecordedImage::SPtr");
    // Registering a sequential container also gives it the converter and the mutable view
    // to Qt's sequential iterable, unless they exist; they are withdrawn at unload.
    Register<std::vector<RecordedImage::SPtr>>("std::vector<DataObjects::RecordedImage::SPtr>");
    Register<ProfileDataList>("DataObjects::ProfileDataList");
    // Known by its own name only.
    static_cast<void>(qRegisterMetaType<std::shared_ptr<XYPlotList>>());
    Register<GlobalAndFrameAttributes>("DataObjects::GlobalAndFrameAttributes");
    Register<std::uint32_t>("uint32_t");
}

} // namespace DataObjects::Private
