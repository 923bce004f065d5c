/*
 * Keeps a set of profiles over shared x-values: XVALUES is read and written in row 0 only, while
 * PROFILES has one row per profile. The constructor creates both components, and single values
 * then travel through the bound pointers m_xValues and m_profiles. Those pointers must follow the
 * component list, so copying and cloning end with BindComponents, and an exchanged component is
 * passed through ReplaceReferences. Reads without a bound plane give 0.0, and such writes are
 * dropped.
 */
#include "Stratum/C_FrameProfile.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_Plane.h"

#include <algorithm>
#include <memory>

namespace BufferApi {

const std::string I_FrameProfile::COMPONENT_XVALUES = "XVALUES";
const std::string I_FrameProfile::COMPONENT_PROFILES = "PROFILES";
const std::string I_FrameProfile::FT_PROFILE = "FT_PROFILE";

namespace {

C_Component* CreateOrThrow(const I_Frame* frame, E_DataType type, const std::string& name, const char* componentError,
                           const char* planeError)
{
    // The unique_ptr frees the component if the plane check below throws. On success ownership
    // passes to the caller, which hands the pointer on to AppendComponent.
    std::unique_ptr<C_Component> component;
    try {
        component.reset(CreateComponent(frame, type, name));
    } catch (const RTE::Exception&) {
        RTE_THROW(RTE::Exception, QString::fromLatin1(componentError));
    }
    // The cast also yields null when the component has no plane 0, so a missing plane and one of
    // another class are refused alike.
    if (!dynamic_cast<C_PlaneBase*>(component->GetPlane(0)))
        RTE_THROW(RTE::Exception, QString::fromLatin1(planeError));
    return component.release();
}

} // namespace

C_FrameProfile::C_FrameProfile(unsigned points, unsigned profiles, E_DataType type)
    : C_Frame(points, profiles, 1)
{
    // CreateComponent receives the frame itself, so the height is 1 while XVALUES is made and
    // becomes the profile count before PROFILES is made. For 100 points and 5 profiles the frame
    // stands at 100 x 1, then at 100 x 5.
    m_sizeY = 1;
    m_xValues = CreateOrThrow(this, type, COMPONENT_XVALUES, "The x-values component could not be created.",
                              "The x-values plane could not be created.");
    AppendComponent(m_xValues);
    m_sizeY = profiles;
    m_profiles = CreateOrThrow(this, type, COMPONENT_PROFILES, "The profiles component could not be created.",
                               "The profiles plane could not be created.");
    AppendComponent(m_profiles);
}

C_FrameProfile::C_FrameProfile(const C_FrameProfile& other)
    : I_Frame(other)
    , I_FrameProfile(other)
    , C_Frame(other)
{
    // Both pointers start as null, and virtual calls made while C_Frame is being constructed
    // cannot reach this class, so the binding has to happen here.
    C_FrameProfile::BindComponents();
}

I_Frame* C_FrameProfile::Create(const C_FrameBaseParam* param)
{
    // A null param also casts to null, so it ends in the same exception as a parameter of another
    // type.
    const auto* profile = dynamic_cast<const C_FrameProfileParam*>(param);
    if (!profile)
        RTE_THROW(RTE::Exception, QStringLiteral("Wrong parameter type, bit plane could not be created."));
    return new C_FrameProfile(profile->sizeX, profile->sizeY, profile->dataType);
}

void C_FrameProfile::ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues)
{
    const int index = GetComponentIndex(name);
    if (index < 0 || !IsComponentDeletable(index))
        RTE_THROW(RTE::Exception, QStringLiteral("Changing of data type of this component now allowed."));
    C_Frame::ChangeComponentDataType(name, type, copyValues);
}

I_Frame* C_FrameProfile::Clone(bool withData) const
{
    if (withData)
        return new C_FrameProfile(*this);
    // The constructor already makes the two fixed components, so the loop adds only the extra
    // ones, by name and type. If a step throws, the unique_ptr frees the half-built frame.
    auto frame = std::make_unique<C_FrameProfile>(m_sizeX, m_sizeY, GetDataType());
    CopyPropertiesTo(frame.get());
    for (const C_Component* component : m_components) {
        const std::string name = component->GetName();
        if (name != COMPONENT_XVALUES && name != COMPONENT_PROFILES)
            frame->AddComponent(name, component->GetDataType());
    }
    frame->BindComponents();
    return frame.release();
}

E_DataType C_FrameProfile::GetDataType() const
{
    const C_Component* profiles = FindComponent(COMPONENT_PROFILES);
    return profiles ? profiles->GetDataType() : DT_UNKNOWN;
}

void C_FrameProfile::ClearData()
{
    for (const C_Component* component : {m_xValues, m_profiles})
        if (component && component->GetPlane(0))
            component->GetPlane(0)->Clear();
}

bool C_FrameProfile::IsEqual(const I_Frame* other) const
{
    // Null and frames of another class compare as unequal before C_Frame looks at the contents.
    return dynamic_cast<const C_FrameProfile*>(other) && C_Frame::IsEqual(other);
}

I_PlaneBase* C_FrameProfile::GetProfilesPlane() const
{
    return GetPlane(GetComponentIndex(COMPONENT_PROFILES), 0);
}

double C_FrameProfile::GetProfileValue(unsigned x, unsigned p) const
{
    const I_PlaneBase* plane = m_profiles ? m_profiles->GetPlane(0) : nullptr;
    return plane ? plane->GetValue(x, p) : 0.0;
}

std::vector<double> C_FrameProfile::GetValuesAtPoint(unsigned x) const
{
    std::vector<double> values;
    values.reserve(m_sizeY);
    for (unsigned p = 0; p < m_sizeY; ++p)
        values.push_back(GetProfileValue(x, p));
    return values;
}

// Both output pointers are written unconditionally, so neither may be null.
void C_FrameProfile::GetPoint(unsigned x, double* xValue, unsigned p, double* value) const
{
    *xValue = GetXValue(x);
    *value = GetProfileValue(x, p);
}

std::vector<double> C_FrameProfile::GetPointValues(unsigned x, double* xValue) const
{
    *xValue = GetXValue(x);
    return GetValuesAtPoint(x);
}

double C_FrameProfile::GetXValue(unsigned x) const
{
    const I_PlaneBase* plane = m_xValues ? m_xValues->GetPlane(0) : nullptr;
    return plane ? plane->GetValue(x, 0) : 0.0;
}

I_PlaneBase* C_FrameProfile::GetXValuesPlane() const
{
    return GetPlane(GetComponentIndex(COMPONENT_XVALUES), 0);
}

void C_FrameProfile::SetNumberOfProfiles(unsigned count)
{
    // Refused before anything changes.
    if (count == 0 || m_sizeX == 0)
        RTE_THROW(RTE::Exception,
                  QStringLiteral("One of the lower end of the boundaries is larger than the upper end."));
    // The crop bounds are inclusive: 100 points and a count of 5 give columns 0 to 99 and rows 0
    // to 4. XVALUES is left out because its single row serves all profiles. m_sizeY follows only
    // after the loop, so it keeps the old count if a crop throws.
    for (C_Component* component : m_components)
        if (component->GetName() != COMPONENT_XVALUES && component->GetPlane(0))
            component->GetPlane(0)->Crop(0, int(m_sizeX) - 1, 0, int(count) - 1);
    m_sizeY = count;
}

void C_FrameProfile::SetProfileValue(unsigned x, unsigned p, double value)
{
    if (I_PlaneBase* plane = m_profiles ? m_profiles->GetPlane(0) : nullptr)
        plane->SetValue(x, p, value);
}

void C_FrameProfile::SetValuesAtPoint(unsigned x, std::vector<double> values)
{
    // The shorter side decides. With 3 profiles, 5 values write the first 3, and 2 values leave
    // the third profile unchanged.
    const std::size_t count = std::min<std::size_t>(m_sizeY, values.size());
    for (std::size_t i = 0; i < count; ++i)
        SetProfileValue(x, unsigned(i), values[i]);
}

void C_FrameProfile::SetPoint(unsigned x, double xValue, unsigned p, double value)
{
    // The x-value belongs to the point, not to profile p, so this moves the point for every
    // profile.
    SetXValue(x, xValue);
    SetProfileValue(x, p, value);
}

void C_FrameProfile::SetPointValues(unsigned x, double xValue, std::vector<double> values)
{
    SetXValue(x, xValue);
    SetValuesAtPoint(x, std::move(values));
}

void C_FrameProfile::SetXValue(unsigned x, double xValue)
{
    if (I_PlaneBase* plane = m_xValues ? m_xValues->GetPlane(0) : nullptr)
        plane->SetValue(x, 0, xValue);
}

C_FrameBaseParam* C_FrameProfile::CreateFrameParam() const
{
    return new C_FrameProfileParam(m_sizeX, m_sizeY, 1, GetDataType());
}

void C_FrameProfile::BindComponents()
{
    for (C_Component* component : m_components) {
        const std::string name = component->GetName();
        // rfind with start 0 tests for a prefix, so names that merely begin with XVALUES or
        // PROFILES match too, and a later match replaces an earlier one.
        if (name.rfind(COMPONENT_XVALUES, 0) == 0)
            m_xValues = component;
        if (name.rfind(COMPONENT_PROFILES, 0) == 0)
            m_profiles = component;
    }
    C_Frame::BindComponents();
}

std::string C_FrameProfile::GetFrameType() const
{
    return FT_PROFILE;
}

bool C_FrameProfile::IsProtectedComponent(const C_Component* component) const
{
    // Without the null test a null component would equal the null that FindComponent returns for a
    // missing name, and would count as protected.
    return C_Frame::IsProtectedComponent(component)
        || (component
            && (component == FindComponent(COMPONENT_PROFILES) || component == FindComponent(COMPONENT_XVALUES)));
}

bool C_FrameProfile::IsProtectedComponentIndex(int index) const
{
    return C_Frame::IsProtectedComponentIndex(index) || index == C_Frame::GetComponentIndex(COMPONENT_PROFILES)
        || index == C_Frame::GetComponentIndex(COMPONENT_XVALUES);
}

void C_FrameProfile::ReplaceReferences(const C_Component* old, C_Component* replacement)
{
    // A null replacement leaves the bound pointer null; the value accessors check for that.
    C_Frame::ReplaceReferences(old, replacement);
    if (m_profiles == old)
        m_profiles = replacement;
    if (m_xValues == old)
        m_xValues = replacement;
}

} // namespace BufferApi
