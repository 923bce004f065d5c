/*
 * Stores vector fields with several candidate vectors per position. Each choice has a U and a V
 * component named with its number, while ACTIVE_CHOICE and ENABLED hold the selected choice and
 * the validity of a position. The constructor creates them, and BindComponents finds them again by
 * name after copying or cloning. Extra families of one component per choice can be added, renamed
 * and removed together, whereas the bound components are protected. Any change to the component
 * list has to reach the bound pointers through ReplaceReferences or BindComponents.
 */
#include "Stratum/C_FrameVector.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"

#include <algorithm>
#include <memory>

namespace BufferApi {

// U and V are stems that get the choice number appended, as in U0 and V0; ACTIVE_CHOICE and
// ENABLED are used as full names.
const std::string I_FrameVector::COMPONENT_U = "U";
const std::string I_FrameVector::COMPONENT_V = "V";
const std::string I_FrameVector::COMPONENT_W = "W";
const std::string I_FrameVector::COMPONENT_ACTIVE_CHOICE = "ACTIVE_CHOICE";
const std::string I_FrameVector::COMPONENT_ENABLED = "ENABLED";

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::vector<C_Component*>& list, const C_Component* component)
{
    return std::find(list.begin(), list.end(), component) != list.end();
}

// A null replacement erases the entry, so the list never gains a null. The iterator moves on only
// when nothing was erased, because erase already returns the next element.
void Replace(std::vector<C_Component*>& list, const C_Component* old, C_Component* replacement)
{
    for (auto it = list.begin(); it != list.end();) {
        if (*it != old) {
            ++it;
        } else if (replacement) {
            *it++ = replacement;
        } else {
            it = list.erase(it);
        }
    }
}

// Plane z of a component at (x, y), when both exist.
I_PlaneBase* PlaneAt(const C_Component* component, int x, int y, int z)
{
    // Negative positions are refused before the casts, where -1 would turn into 4294967295.
    if (!component || z < 0 || x < 0 || y < 0)
        return nullptr;
    I_PlaneBase* plane = component->GetPlane(unsigned(z));
    if (!plane || unsigned(x) >= plane->GetWidth() || unsigned(y) >= plane->GetHeight())
        return nullptr;
    return plane;
}

} // namespace

Mv::LinearScale C_FrameVector::VectorScale()
{
    return Mv::LinearScale(1.0, 0.0, QStringLiteral("pixel"), QString());
}

C_Component* C_FrameVector::AppendVectorComponent(const std::string& name, E_DataType type, const char* failure)
{
    std::unique_ptr<C_Component> component;
    try {
        component.reset(CreateComponent(this, type, name));
    } catch (const RTE::Exception&) {
        RTE_THROW(RTE::Exception, QString::fromLatin1(failure));
    }
    // The unique_ptr keeps hold until AppendComponent has returned, so a throw there still frees
    // the component. Afterwards the frame owns it, and the returned pointer is only for use.
    AppendComponent(component.get());
    return component.release();
}

C_FrameVector::C_FrameVector(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices)
    : C_Frame(sizeX, sizeY, sizeZ)
{
    if (choices == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Can not create a vector frame with less than one choice."));
    m_choices = choices;
    // A failure leaves no frame; the base destructor releases what was made.
    for (unsigned i = 0; i < choices; ++i) {
        // Two choices produce U0, V0, U1, V1 and then the two single components, so the position
        // in m_u and m_v equals the choice number.
        C_Component* u = AppendVectorComponent(COMPONENT_U + std::to_string(i), type, "The U-component could not be created.");
        u->SetScale(VectorScale());
        m_u.push_back(u);
        C_Component* v = AppendVectorComponent(COMPONENT_V + std::to_string(i), type, "The V-component could not be created.");
        v->SetScale(VectorScale());
        m_v.push_back(v);
    }
    m_activeChoice = AppendVectorComponent(COMPONENT_ACTIVE_CHOICE, DT_INT32,
                                           "The ACTIVE_CHOICE-component could not be created.");
    m_enabled = AppendVectorComponent(COMPONENT_ENABLED, DT_BYTE, "The ENABLED-component could not be created.");
}

C_FrameVector::C_FrameVector(const C_FrameVector& other)
    : I_Frame(other)
    , I_FrameVector(other)
    , C_Frame(other)
    , m_choices(other.m_choices)
    , m_gridX(other.m_gridX)
    , m_gridY(other.m_gridY)
    , m_gridZ(other.m_gridZ)
{
    // Refills the pointer lists from the copied components; the pointers of the other frame must
    // not be taken over, as they belong to its components.
    C_FrameVector::BindComponents();
}

void C_FrameVector::ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues)
{
    const int index = GetComponentIndex(name);
    if (index < 0 || !IsComponentDeletable(index))
        RTE_THROW(RTE::Exception, QStringLiteral("Changing of data type of this component now allowed."));
    C_Frame::ChangeComponentDataType(name, type, copyValues);
}

int C_FrameVector::GetComponentIndex(const std::string& name) const
{
    // The exact name wins; otherwise the name is taken as a stem and choice 0 is looked up, so "U"
    // finds "U0". GetComponentByName follows the same rule.
    const int index = C_Frame::GetComponentIndex(name);
    return index != -1 ? index : GetVectorComponentIndex(name, 0);
}

I_Component* C_FrameVector::GetComponentByName(const std::string& name) const
{
    if (I_Component* component = FindComponent(name))
        return component;
    return GetVectorComponent(name, 0);
}

E_DataType C_FrameVector::GetDataType() const
{
    return m_u.empty() ? DT_UNKNOWN : m_u.front()->GetDataType();
}

const Mv::LinearScale& C_FrameVector::GetScaleI() const
{
    // The cast makes this call the const GetScale. The first U component speaks for the whole
    // frame, since SetScaleI gives every U and V the same scale.
    return m_u.empty() ? C_Frame::GetScaleI() : static_cast<const C_Component*>(m_u.front())->GetScale();
}

void C_FrameVector::RenameComponent(int index, const std::string& name)
{
    C_Component* component = GetComponentAt(index);
    if (!component || IsProtectedComponentIndex(index))
        return;
    const std::string oldName = component->GetName();
    const std::size_t digits = std::to_string(m_choices).size();
    // Called wherever this class itself renames components or erases them from the list, as in
    // RemoveVectorComponent.
    ForgetComponentNames();
    if (oldName.empty() || oldName.back() < '0' || oldName.back() > '9') {
        component->SetName(name);
        return;
    }
    const std::string stem = oldName.size() > digits ? oldName.substr(0, oldName.size() - digits) : std::string();
    // Renames the whole family and keeps the numbers: with two choices, renaming "TS0" to "PEAK"
    // turns TS0 and TS1 into PEAK0 and PEAK1. The new name is therefore given without a number.
    for (C_Component* member : m_components)
        if (IsChoiceComponent(member, stem))
            member->SetName(name + member->GetName().substr(stem.size()));
}

void C_FrameVector::SetScaleI(const Mv::LinearScale& scale)
{
    if (m_u.empty())
        RTE_THROW(RTE::Exception, QStringLiteral("The vector frame has no vector component!"));
    for (C_Component* component : m_u)
        component->SetScale(scale);
    for (C_Component* component : m_v)
        component->SetScale(scale);
}

void C_FrameVector::ClearData()
{
    const std::vector<C_Component*> cleared{m_u.empty() ? nullptr : m_u.front(),
                                            m_v.empty() ? nullptr : m_v.front(), m_activeChoice, m_enabled};
    for (unsigned z = 0; z < m_sizeZ; ++z)
        for (const C_Component* component : cleared)
            if (I_PlaneBase* plane = component ? component->GetPlane(z) : nullptr)
                plane->Clear();
}

void C_FrameVector::FillData(double value)
{
    for (unsigned z = 0; z < m_sizeZ; ++z) {
        for (const C_Component* component : {m_u.empty() ? nullptr : m_u.front(), m_v.empty() ? nullptr : m_v.front()}) {
            if (I_PlaneBase* plane = component ? component->GetPlane(z) : nullptr) {
                if (value == 0.0)
                    plane->Clear();
                else
                    plane->Fill(value);
            }
        }
        // Besides the vectors, the state of each position is reset: the choice is cleared and
        // ENABLED becomes 1, so IsEnabled reports true there.
        if (I_PlaneBase* plane = m_activeChoice ? m_activeChoice->GetPlane(z) : nullptr)
            plane->Clear();
        if (I_PlaneBase* plane = m_enabled ? m_enabled->GetPlane(z) : nullptr)
            plane->Fill(1.0);
    }
}

bool C_FrameVector::IsEqual(const I_Frame* other) const
{
    const auto* vector = dynamic_cast<const C_FrameVector*>(other);
    return vector && C_Frame::IsEqual(other) && vector->m_choices == m_choices;
}

void C_FrameVector::AddVectorComponent(const std::string& name, E_DataType type)
{
    std::vector<std::string> added;
    try {
        for (unsigned i = 0; i < m_choices; ++i) {
            const std::string member = name + std::to_string(i);
            AddComponent(member, type);
            // Recorded only after AddComponent succeeded. If TS2 fails after TS0 and TS1, just
            // those two are removed, and a component that existed before under the failing name
            // stays.
            added.push_back(member);
        }
    } catch (const RTE::Exception&) {
        for (const std::string& member : added)
            RemoveComponentByName(member);
        RTE_THROW(RTE::Exception, QStringLiteral("The vector component could not be created."));
    }
}

void C_FrameVector::RemoveVectorComponent(const std::string& name)
{
    // Protected components (the U, V, W families among them) are never removed this way.
    for (std::size_t k = m_components.size(); k-- > 0;) {
        C_Component* component = m_components[k];
        if (!IsChoiceComponent(component, name) || IsProtectedComponent(component))
            continue;
        // The loop runs backwards, so erasing does not shift entries still to be visited. Deletion
        // comes last, after the list and the bound pointers have let go of the component.
        m_components.erase(m_components.begin() + std::ptrdiff_t(k));
        ForgetComponentNames();
        ReplaceReferences(component, nullptr);
        delete component;
    }
}

bool C_FrameVector::HasActiveChoice(int x, int y, int z) const
{
    const I_PlaneBase* plane = PlaneAt(m_activeChoice, x, y, z);
    // A negative stored value means that no choice is active; a position outside the frame gives
    // false too.
    return plane && plane->GetValueAsInt(unsigned(x), unsigned(y)) >= 0;
}

int C_FrameVector::GetActiveChoice(int x, int y, int z) const
{
    const I_PlaneBase* plane = PlaneAt(m_activeChoice, x, y, z);
    // Outside the frame this returns 0, which looks like choice 0; HasActiveChoice tells the two
    // apart.
    return plane ? plane->GetValueAsInt(unsigned(x), unsigned(y)) : 0;
}

int C_FrameVector::GetVectorComponentIndex(const std::string& name, int choice) const
{
    // Has to call the C_Frame version: the override falls back to this method, and a missing name
    // would recurse without end as "U0", "U00" and so on.
    return C_Frame::GetComponentIndex(name + std::to_string(choice));
}

I_Component* C_FrameVector::GetVectorComponent(const std::string& name, int choice) const
{
    return GetComponentAt(GetVectorComponentIndex(name, choice));
}

bool C_FrameVector::IsEnabled(int x, int y, int z) const
{
    const I_PlaneBase* plane = PlaneAt(m_enabled, x, y, z);
    return plane && plane->GetValueAsInt(unsigned(x), unsigned(y)) != 0;
}

void C_FrameVector::SetActiveChoice(int x, int y, int z, int value)
{
    // Positions outside the frame are ignored, and the value is not compared with the number of
    // choices.
    if (I_PlaneBase* plane = PlaneAt(m_activeChoice, x, y, z))
        plane->SetValueFromInt(unsigned(x), unsigned(y), value);
}

void C_FrameVector::SetEnabled(int x, int y, int z, bool enabled)
{
    if (I_PlaneBase* plane = PlaneAt(m_enabled, x, y, z))
        plane->SetValueFromInt(unsigned(x), unsigned(y), enabled ? 1 : 0);
}

C_FrameBaseParam* C_FrameVector::CreateFrameParam() const
{
    return new C_FrameVectorParam(m_sizeX, m_sizeY, m_sizeZ, GetDataType(), m_choices);
}

void C_FrameVector::CopyPropertiesTo(C_Frame* target) const
{
    C_Frame::CopyPropertiesTo(target);
    // Copies the count of choices but creates no components, so the target must already have been
    // built with matching ones.
    if (auto* vector = dynamic_cast<C_FrameVector*>(target)) {
        vector->m_choices = m_choices;
        vector->m_gridX = m_gridX;
        vector->m_gridY = m_gridY;
        vector->m_gridZ = m_gridZ;
    }
}

void C_FrameVector::BindComponents()
{
    // The lists are emptied first because binding can run repeatedly and would otherwise add each
    // component twice.
    m_u.clear();
    m_v.clear();
    for (C_Component* component : m_components) {
        const std::string name = component->GetName();
        // Only the prefix counts, so an extra component whose name begins with U or V joins the
        // list and becomes protected as well. The lists keep the order of m_components.
        if (StartsWith(name, COMPONENT_U))
            m_u.push_back(component);
        if (StartsWith(name, COMPONENT_V))
            m_v.push_back(component);
        if (StartsWith(name, COMPONENT_ACTIVE_CHOICE))
            m_activeChoice = component;
        if (StartsWith(name, COMPONENT_ENABLED))
            m_enabled = component;
    }
    C_Frame::BindComponents();
}

bool C_FrameVector::IsProtectedComponent(const C_Component* component) const
{
    return C_Frame::IsProtectedComponent(component)
        || (component
            && (component == m_activeChoice || component == m_enabled || Contains(m_u, component)
                || Contains(m_v, component)));
}

bool C_FrameVector::IsProtectedComponentIndex(int index) const
{
    return C_Frame::IsProtectedComponentIndex(index) || IsProtectedComponent(GetComponentAt(index));
}

bool C_FrameVector::IsChoiceComponent(const C_Component* component, std::string prefix) const
{
    if (!component)
        return false;
    const std::string name = component->GetName();
    if (!StartsWith(name, prefix) || name.size() <= prefix.size())
        return false;
    const std::string rest = name.substr(prefix.size());
    const std::size_t digits = std::to_string(m_choices).size();
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Up to nine choices, a single digit of any value is accepted. With 12 choices "TS11" passes,
    // while "TS12" and "TS01" do not.
    if (digits == 1)
        return rest.size() == 1;
    // Ten choices and more: the choice number as written, without leading zeros, below the count.
    if (rest.size() > digits || (rest.size() > 1 && rest.front() == '0'))
        return false;
    return std::stoul(rest) < m_choices;
}

void C_FrameVector::ReplaceReferences(const C_Component* old, C_Component* replacement)
{
    C_Frame::ReplaceReferences(old, replacement);
    // Replacing keeps the position and thus the choice number, whereas a null replacement moves
    // later entries forward.
    Replace(m_u, old, replacement);
    Replace(m_v, old, replacement);
    if (m_activeChoice == old)
        m_activeChoice = replacement;
    if (m_enabled == old)
        m_enabled = replacement;
}

void C_FrameVector::CompleteBlankClone(C_FrameVector& frame) const
{
    CopyPropertiesTo(&frame);
    frame.CopyAttributes(m_attributes);
    // The clone gets a mask of its own; the values of this one are not copied here.
    if (m_mask)
        frame.CreateMask();
    for (const C_Component* component : m_components) {
        // The frame passed in already has its own U, V, ACTIVE_CHOICE and ENABLED components, so
        // only the extra ones are cloned, without data.
        if (IsProtectedComponent(component))
            continue;
        std::unique_ptr<C_Component> copy(component->Clone(false));
        // A name that the frame already finds is not added again, and the unique_ptr frees the
        // unused copy.
        if (frame.GetComponentIndex(copy->GetName()) == -1)
            frame.AppendComponent(copy.release());
    }
    frame.BindComponents();
}

} // namespace BufferApi
