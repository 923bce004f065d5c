/*
 * Implements the frame kind built around one component named PIXEL. The constructors put that
 * component on fresh planes, on given plane memory or on memory another owner keeps, append it to
 * the base's list and cache it in m_pixel, through which pixel, plane and intensity scale calls
 * go. As m_pixel is a second reference to a list entry, copying, changing the data type and
 * replacing a component each have to set it again. Create chooses the constructor from the
 * parameter, and CloneWithDataType makes its new frame through the factory.
 */
#include "Stratum/C_FrameImage.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"

#include <memory>

namespace BufferApi {

const std::string I_FrameImage::COMPONENT_PIXEL = "PIXEL";
const std::string I_FrameImage::FT_IMAGE = "FT_IMAGE";

namespace {

[[noreturn]] void ThrowPixelNotCreated()
{
    RTE_THROW(RTE::Exception, QStringLiteral("The pixel component could not be created."));
}

C_Component* CreatePixel(const I_Frame* frame, E_DataType type, const std::vector<void*>& planeMemory)
{
    // Gives a failed creation one message for the callers; exceptions of other types pass through
    // unchanged.
    try {
        return CreateComponent(frame, type, I_FrameImage::COMPONENT_PIXEL, planeMemory);
    } catch (const RTE::Exception&) {
        ThrowPixelNotCreated();
    }
}

} // namespace

C_FrameImage::C_FrameImage(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type)
    : C_Frame(sizeX, sizeY, sizeZ)
{
    // The base part is complete here, so CreateComponent can already read the sizes through this.
    // The empty list makes it allocate the planes.
    m_pixel = CreatePixel(this, type, {});
    AppendComponent(m_pixel);
}

C_FrameImage::C_FrameImage(unsigned sizeX, unsigned sizeY, E_DataType type, const std::vector<void*>& planeMemory)
    : C_Frame(sizeX, sizeY, unsigned(planeMemory.size()))
{
    // CreateComponent takes an empty list as a request to allocate, so without this check the
    // result would be a frame of depth 0 and not an error.
    if (planeMemory.empty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Number of planes must not be zero"));
    m_pixel = CreatePixel(this, type, planeMemory);
    AppendComponent(m_pixel);
}

// The depth comes from the number of block planes, and param.sizeZ is not read: four pointers give
// sizeZ 4.
C_FrameImage::C_FrameImage(const C_FrameImageParam& param)
    : C_Frame(param.sizeX, param.sizeY, unsigned(param.blockPlanes.size()))
{
    // Held by a unique_ptr so that a throw part way, say at the third plane, still frees the
    // component. It is released once the planes are in.
    auto pixel = std::make_unique<C_Component>(COMPONENT_PIXEL, param.dataType);
    for (void* memory : param.blockPlanes) {
        C_PlaneBaseParam planeParam(param.sizeX, param.sizeY);
        planeParam.sharedBlock = param.blockShare;
        planeParam.sharedPlane = memory;
        I_PlaneBase* plane = C_PlaneFactory::GetInstance()->CreatePlane(param.dataType, planeParam);
        if (!plane)
            ThrowPixelNotCreated();
        pixel->AddPlane(plane);
    }
    m_pixel = pixel.release();
    AppendComponent(m_pixel);
}

// I_Frame is a virtual base, so the most derived class has to initialise it itself.
C_FrameImage::C_FrameImage(const C_FrameImage& other)
    : I_Frame(other)
    , I_FrameImage(other)
    , C_Frame(other)
{
    // The base copy fills the list but knows nothing of m_pixel, which must point at this frame's
    // own component and not at the other's.
    C_FrameImage::BindComponents();
}

I_Frame* C_FrameImage::Create(const C_FrameBaseParam* param)
{
    const auto* image = dynamic_cast<const C_FrameImageParam*>(param);
    if (!image)
        RTE_THROW(RTE::Exception, QStringLiteral("Wrong parameter type, bit plane could not be created."));
    // The first list that is not empty decides, and only the last case uses sizeZ. With sizeZ 5,
    // no block planes and three plane memories the frame gets depth 3.
    if (!image->blockPlanes.empty())
        return new C_FrameImage(*image);
    if (!image->planeMemories.empty())
        return new C_FrameImage(image->sizeX, image->sizeY, image->dataType, image->planeMemories);
    return new C_FrameImage(image->sizeX, image->sizeY, image->sizeZ, image->dataType);
}

void C_FrameImage::ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues)
{
    const int index = GetComponentIndex(name);
    // Unprotected components go straight to the base. Of the rest only PIXEL may change; another
    // protected component or an unknown name throws.
    if (index >= 0 && IsComponentDeletable(index)) {
        C_Frame::ChangeComponentDataType(name, type, copyValues);
        return;
    }
    if (name != COMPONENT_PIXEL)
        RTE_THROW(RTE::Exception, QStringLiteral("Changing of data type of this component now allowed."));
    C_Frame::ChangeComponentDataType(name, type, copyValues);
    // The change may put a new component in the list, so the cached pointer is looked up again.
    m_pixel = FindComponent(COMPONENT_PIXEL);
}

void C_FrameImage::AppendBlankComponentsTo(C_FrameImage& target) const
{
    CopyPropertiesTo(&target);
    // The target's constructor has already made its own PIXEL, so copying that one too would give
    // the name twice.
    for (const C_Component* component : m_components)
        if (component->GetName() != COMPONENT_PIXEL)
            target.AppendComponent(component->Clone(false));
    target.BindComponents();
}

I_Frame* C_FrameImage::Clone(bool withData) const
{
    if (withData)
        return new C_FrameImage(*this);
    // Owned here until the other components are in, so an exception on the way does not leak the
    // frame.
    auto frame = std::make_unique<C_FrameImage>(m_sizeX, m_sizeY, m_sizeZ, GetDataType());
    AppendBlankComponentsTo(*frame);
    return frame.release();
}

E_DataType C_FrameImage::GetDataType() const
{
    const C_Component* pixel = FindComponent(COMPONENT_PIXEL);
    return pixel ? pixel->GetDataType() : DT_UNKNOWN;
}

const Mv::LinearScale& C_FrameImage::GetScaleI() const
{
    return m_pixel ? m_pixel->GetScale() : C_Frame::GetScaleI();
}

void C_FrameImage::SetScaleI(const Mv::LinearScale& scale)
{
    if (m_pixel)
        m_pixel->SetScale(scale);
}

void C_FrameImage::ClearData()
{
    // Touches the pixel planes only; other components keep their values, and a missing plane is
    // skipped.
    for (unsigned z = 0; z < m_sizeZ; ++z)
        if (I_PlaneBase* plane = GetImagePlane(z))
            plane->Clear();
}

void C_FrameImage::FillData(double value)
{
    for (unsigned z = 0; z < m_sizeZ; ++z)
        if (I_PlaneBase* plane = GetImagePlane(z))
            plane->Fill(value);
}

bool C_FrameImage::IsEqual(const I_Frame* other) const
{
    // The cast also turns away null and frames of other kinds before the base compares.
    return dynamic_cast<const C_FrameImage*>(other) && C_Frame::IsEqual(other);
}

I_FrameImage* C_FrameImage::CloneWithDataType(E_DataType type) const
{
    // An unsupported target type throws, whereas a frame that the factory cannot make is reported
    // as null below.
    if (type != DT_DOUBLE && type != DT_FLOAT && type != DT_INT32 && type != DT_WORD)
        RTE_THROW(RTE::Exception, QStringLiteral("The source frame's data type is not supported by this method."));
    const C_FrameImageParam param(m_sizeX, m_sizeY, m_sizeZ, type);
    std::unique_ptr<I_FrameImage> frame(C_FrameFactory::GetInstance()->CreateImageFrame(&param));
    auto* image = dynamic_cast<C_FrameImage*>(frame.get());
    if (!image)
        return nullptr;
    image->SetName(m_name);
    image->CopyAttributes(m_attributes);
    image->SetScaleI(GetScaleI());
    image->SetScaleX(m_scaleX);
    image->SetScaleY(m_scaleY);
    image->SetScaleZ(m_scaleZ);
    for (unsigned z = 0; z < m_sizeZ; ++z) {
        const I_PlaneBase* source = GetImagePlane(z);
        I_PlaneBase* target = image->GetImagePlane(z);
        if (!source || !target)
            continue;
        // The new frame was made with the same sizes, so these bounds hold for both planes and the
        // unchecked access stays in range.
        for (unsigned y = 0; y < m_sizeY; ++y)
            for (unsigned x = 0; x < m_sizeX; ++x)
                target->SetValueUnchecked(x, y, source->GetValueUnchecked(x, y));
    }
    for (const C_Component* component : m_components)
        if (component->GetName() != COMPONENT_PIXEL)
            image->AppendComponent(component->Clone(true));
    return frame.release();
}

double C_FrameImage::GetPixel(unsigned x, unsigned y, unsigned z) const
{
    const I_PlaneBase* plane = GetImagePlane(z);
    // A missing plane reads as 0.0, which a caller cannot tell from a stored zero.
    return plane ? plane->GetValue(x, y) : 0.0;
}

int C_FrameImage::GetPixelAsInt(unsigned x, unsigned y, unsigned z) const
{
    return TruncateToInt(GetPixel(x, y, z));
}

I_PlaneBase* C_FrameImage::GetImagePlane(unsigned z) const
{
    return m_pixel ? m_pixel->GetPlane(z) : nullptr;
}

void* C_FrameImage::GetImagePlaneData(unsigned z) const
{
    I_PlaneBase* plane = GetImagePlane(z);
    return plane ? plane->GetData() : nullptr;
}

void C_FrameImage::SetPixel(unsigned x, unsigned y, unsigned z, double value)
{
    // A write to a missing plane is dropped without an error.
    if (I_PlaneBase* plane = GetImagePlane(z))
        plane->SetValue(x, y, value);
}

void C_FrameImage::SetPixelFromInt(unsigned x, unsigned y, unsigned z, int value)
{
    SetPixel(x, y, z, double(value));
}

C_FrameBaseParam* C_FrameImage::CreateFrameParam() const
{
    // Carries sizes and data type but no plane memory, so a frame created from it allocates its
    // own planes.
    return new C_FrameImageParam(m_sizeX, m_sizeY, m_sizeZ, GetDataType());
}

void C_FrameImage::BindComponents()
{
    for (C_Component* component : m_components)
        if (component->GetName().rfind(COMPONENT_PIXEL, 0) == 0)
            m_pixel = component;
    C_Frame::BindComponents();
}

std::string C_FrameImage::GetFrameType() const
{
    return FT_IMAGE;
}

bool C_FrameImage::IsProtectedComponent(const C_Component* component) const
{
    // The null test matters when there is no PIXEL: FindComponent then gives null, and a null
    // argument would count as protected.
    return C_Frame::IsProtectedComponent(component) || (component && component == FindComponent(COMPONENT_PIXEL));
}

bool C_FrameImage::IsProtectedComponentIndex(int index) const
{
    return C_Frame::IsProtectedComponentIndex(index) || index == C_Frame::GetComponentIndex(COMPONENT_PIXEL);
}

void C_FrameImage::ReplaceReferences(const C_Component* old, C_Component* replacement)
{
    C_Frame::ReplaceReferences(old, replacement);
    // A null replacement clears the cache, after which GetImagePlane returns null and pixel reads
    // give 0.0.
    if (m_pixel == old)
        m_pixel = replacement;
}

} // namespace BufferApi
