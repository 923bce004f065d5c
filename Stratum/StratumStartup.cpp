// Load and unload steps of the buffer library; linked last so that every
// constant of the library exists before these run.
#include "Stratum/C_Attribute.h"
#include "Stratum/C_AttributeFactory.h"
#include "Stratum/C_Plane.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/C_PlaneRGB.h"

namespace BufferApi {
namespace {

void RegisterAttributes()
{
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

void RegisterPlanes()
{
    C_PlaneFactory& planes = *C_PlaneFactory::GetInstance();
    planes.Register(DT_BYTE, &CreatePlaneOfType<unsigned char>);
    planes.Register(DT_DOUBLE, &CreatePlaneOfType<double>);
    planes.Register(DT_FLOAT, &CreatePlaneOfType<float>);
    planes.Register(DT_INT32, &CreatePlaneOfType<int>);
    planes.Register(DT_UINT32, &CreatePlaneOfType<unsigned int>);
    planes.Register(DT_WORD, &CreatePlaneOfType<unsigned short>);
    planes.Register(DT_RGB, &CreatePlaneRGB);
}

struct StratumStartup
{
    StratumStartup()
    {
        RegisterAttributes();
        RegisterPlanes();
    }
    ~StratumStartup() { C_PlaneFactory::GetInstance()->Clear(); }
};

const StratumStartup startup;

} // namespace
} // namespace BufferApi
