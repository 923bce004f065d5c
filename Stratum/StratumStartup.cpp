// Load and unload steps of the buffer library; linked last so that every
// constant of the library exists before these run.
#include "Stratum/BufferImportExport.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/C_AttributeFactory.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_FrameImage.h"
#include "Stratum/C_FrameProfile.h"
#include "Stratum/C_FrameRGB32.h"
#include "Stratum/C_FrameVector2C.h"
#include "Stratum/C_FrameVector3C.h"
#include "Stratum/C_Plane.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/C_PlaneRGB.h"
#include "Stratum/I_Buffer.h"

#include <QMetaType>

#include <memory>

// The macro specialises a Qt template, so both lines stand outside namespace BufferApi and ahead
// of RegisterMetaTypes, which needs the specialisations when it is compiled.
Q_DECLARE_METATYPE(std::shared_ptr<BufferApi::I_Buffer>)
Q_DECLARE_METATYPE(std::shared_ptr<const BufferApi::I_Buffer>)

namespace BufferApi {
namespace {

void RegisterAttributes()
{
    // Register keeps the creator that came first and returns false for a type already taken, so a
    // second line for AT_INT, say, would have no effect.
    C_AttributeFactory& attributes = C_AttributeFactory::GetInstance();
    attributes.Register(AT_DOUBLE, &AttributeCreators::CreateDouble);
    attributes.Register(AT_FLOAT, &AttributeCreators::CreateFloat);
    attributes.Register(AT_INT, &AttributeCreators::CreateInt);
    attributes.Register(AT_STRING, &AttributeCreators::CreateString);
    attributes.Register(AT_UINT, &AttributeCreators::CreateUInt);
    attributes.Register(AT_WORD, &AttributeCreators::CreateWord);
    attributes.Register(AT_PLANE, &AttributeCreators::CreatePlane);
    attributes.Register(AT_SCALE, &AttributeCreators::CreateScale);
    attributes.Register(AT_VOLUME, &AttributeCreators::CreateVolume);
}

void RegisterFrames()
{
    C_FrameFactory& frames = *C_FrameFactory::GetInstance();
    frames.Register(I_FrameImage::FT_IMAGE, &C_FrameImage::Create);
    frames.Register(I_FrameProfile::FT_PROFILE, &C_FrameProfile::Create);
    frames.Register(I_FrameRGB32::FT_RGB, &C_FrameRGB32::Create);
    frames.Register(I_FrameVector2C::FT_VECTOR_2C, &C_FrameVector2C::Create);
    frames.Register(I_FrameVector3C::FT_VECTOR_3C, &C_FrameVector3C::Create);
}

void RegisterPlanes()
{
    C_PlaneFactory& planes = *C_PlaneFactory::GetInstance();
    planes.Register(DT_BYTE, &CreatePlaneOfType<unsigned char>);
    planes.Register(DT_DOUBLE, &CreatePlaneOfType<double>);
    planes.Register(DT_FLOAT, &CreatePlaneOfType<float>);
    planes.Register(DT_INT32, &CreatePlaneOfType<int>);
    planes.Register(DT_UINT32, &CreatePlaneOfType<unsigned int>);
    planes.Register(DT_WORD, &CreatePlaneOfType<unsigned short>);
    // RGB planes have a creator of their own; the other element types share one template.
    planes.Register(DT_RGB, &CreatePlaneRGB);
}

void RegisterMetaTypes()
{
    qRegisterMetaType<std::shared_ptr<I_Buffer>>("std::shared_ptr<BufferApi::I_Buffer>");
    qRegisterMetaType<std::shared_ptr<const I_Buffer>>("std::shared_ptr<const BufferApi::I_Buffer>");
    // Both shared pointers get a second, shorter name. Qt looks types up by the spelling in a
    // signal or slot signature, so either spelling has to be known for queued calls.
    qRegisterMetaType<std::shared_ptr<I_Buffer>>("BufferApi::Buffer");
    qRegisterMetaType<std::shared_ptr<const I_Buffer>>("BufferApi::BufferConst");
}

// Ties the steps to an object's lifetime: construction registers, destruction takes back the plane
// creators and the file types.
struct StratumStartup
{
    StratumStartup()
    {
        RegisterFileTypes();
        RegisterAttributes();
        RegisterFrames();
        RegisterPlanes();
        RegisterMetaTypes();
    }
    ~StratumStartup()
    {
        C_PlaneFactory::GetInstance()->Clear();
        DeregisterFileTypes();
    }
};

// Nothing refers to this object by name. Its construction is its whole effect, so removing it as
// unused would drop the registrations above.
const StratumStartup startup;

} // namespace
} // namespace BufferApi
