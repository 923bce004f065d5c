/*
 * Implements the vector frame with a third component W. The base class handles U, V and the two
 * per-position components, and this class keeps a parallel list m_w with one entry per choice. The
 * constructor fills m_w as it appends components, and the copy constructor rebuilds it through
 * BindComponents. Overrides that concern components treat m_w and also call the base version, so
 * both sets of pointers stay in step with the component list.
 */
#include "Stratum/C_FrameVector3C.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"

#include <algorithm>
#include <memory>

namespace BufferApi {

const std::string I_FrameVector3C::FT_VECTOR_3C = "FT_VECTOR_3C";

C_FrameVector3C::C_FrameVector3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices)
    : C_FrameVector(sizeX, sizeY, sizeZ, type, choices)
{
    // The base constructor has already run, so the W components come after those it appended. They
    // are pushed in choice order, which makes m_w[i] the W component of choice i.
    for (unsigned i = 0; i < choices; ++i) {
        C_Component* w = AppendVectorComponent(COMPONENT_W + std::to_string(i), type, "The W-component could not be created.");
        w->SetScale(VectorScale());
        m_w.push_back(w);
    }
}

C_FrameVector3C::C_FrameVector3C(const C_FrameVector3C& other)
    : I_Frame(other)
    , I_FrameVector(other)
    , C_FrameVector(other)
    , I_FrameVector3C(other)
{
    // The base copy constructor knows nothing of m_w, and the other frame's pointers would refer
    // to its components, not to this frame's. The list is therefore rebuilt from m_components. The
    // qualified name states that this class's version runs, as virtual calls in a constructor go
    // no further down.
    C_FrameVector3C::BindComponents();
}

I_Frame* C_FrameVector3C::Create(const C_FrameBaseParam* param)
{
    const auto* vector = dynamic_cast<const C_FrameVectorParam*>(param);
    if (!vector)
        RTE_THROW(RTE::Exception, QStringLiteral("Wrong parameter type, bit plane could not be created."));
    return new C_FrameVector3C(vector->sizeX, vector->sizeY, vector->sizeZ, vector->dataType, vector->choices);
}

I_Frame* C_FrameVector3C::Clone(bool withData) const
{
    if (withData)
        return new C_FrameVector3C(*this);
    // Held by a unique_ptr until complete, so an exception in CompleteBlankClone does not leak the
    // frame.
    auto frame = std::make_unique<C_FrameVector3C>(m_sizeX, m_sizeY, m_sizeZ, GetDataType(), m_choices);
    CompleteBlankClone(*frame);
    return frame.release();
}

bool C_FrameVector3C::IsEqual(const I_Frame* other) const
{
    // A two-component frame fails this cast, so it is unequal even if its U and V match.
    return dynamic_cast<const C_FrameVector3C*>(other) && C_FrameVector::IsEqual(other);
}

std::string C_FrameVector3C::GetFrameType() const
{
    return FT_VECTOR_3C;
}

void C_FrameVector3C::ClearData()
{
    for (unsigned z = 0; z < m_sizeZ; ++z)
        if (I_PlaneBase* plane = m_w.empty() ? nullptr : m_w.front()->GetPlane(z))
            plane->Clear();
    C_FrameVector::ClearData();
}

void C_FrameVector3C::FillData(double value)
{
    for (unsigned z = 0; z < m_sizeZ; ++z) {
        if (I_PlaneBase* plane = m_w.empty() ? nullptr : m_w.front()->GetPlane(z)) {
            if (value == 0.0)
                plane->Clear();
            else
                plane->Fill(value);
        }
    }
    C_FrameVector::FillData(value);
}

void C_FrameVector3C::SetScaleI(const Mv::LinearScale& scale)
{
    // Checked before the base changes U and V, so the exception leaves the scales as they were.
    if (m_w.empty())
        RTE_THROW(RTE::Exception, QStringLiteral("The vector frame has no vector component!"));
    C_FrameVector::SetScaleI(scale);
    for (C_Component* component : m_w)
        component->SetScale(scale);
}

void C_FrameVector3C::GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, double& w,
                                unsigned choice) const
{
    u = v = w = 0.0;
    // Each list is checked separately, because ReplaceReferences can shorten m_w while m_choices
    // stays the same.
    if (choice >= m_choices || choice >= m_u.size() || choice >= m_v.size() || choice >= m_w.size())
        return;
    const I_PlaneBase* planeU = m_u[choice]->GetPlane(z);
    const I_PlaneBase* planeV = m_v[choice]->GetPlane(z);
    const I_PlaneBase* planeW = m_w[choice]->GetPlane(z);
    // The position is tested against the U plane alone, which stands for all three.
    if (!planeU || !planeV || !planeW || x >= planeU->GetWidth() || y >= planeU->GetHeight())
        return;
    u = planeU->GetValue(x, y);
    v = planeV->GetValue(x, y);
    w = planeW->GetValue(x, y);
}

void C_FrameVector3C::SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w, unsigned choice)
{
    if (choice >= m_choices || choice >= m_u.size() || choice >= m_v.size() || choice >= m_w.size())
        return;
    I_PlaneBase* planeU = m_u[choice]->GetPlane(z);
    I_PlaneBase* planeV = m_v[choice]->GetPlane(z);
    I_PlaneBase* planeW = m_w[choice]->GetPlane(z);
    // With a plane missing, nothing is written. Otherwise each SetValue converts for its own
    // plane; in an unsigned char C_Plane, 300 is stored as 255 and -3.5 as 0.
    if (!planeU || !planeV || !planeW)
        return;
    planeU->SetValue(x, y, u);
    planeV->SetValue(x, y, v);
    planeW->SetValue(x, y, w);
}

void C_FrameVector3C::BindComponents()
{
    // Emptied first, so the list can be rebuilt at any time without duplicates.
    m_w.clear();
    for (C_Component* component : m_components)
        if (component->GetName().rfind(COMPONENT_W, 0) == 0)
            m_w.push_back(component);
    C_FrameVector::BindComponents();
}

bool C_FrameVector3C::IsProtectedComponent(const C_Component* component) const
{
    // Components in m_w are protected too. A null component never matches here.
    return C_FrameVector::IsProtectedComponent(component)
        || (component && std::find(m_w.begin(), m_w.end(), component) != m_w.end());
}

void C_FrameVector3C::ReplaceReferences(const C_Component* old, C_Component* replacement)
{
    C_FrameVector::ReplaceReferences(old, replacement);
    // A replacement takes over the same slot and so keeps its choice number. A null replacement
    // removes the entry, and later entries move down one place: without the first of three, the
    // former m_w[1] becomes m_w[0]. erase returns the next position, hence no increment in the
    // loop header.
    for (auto it = m_w.begin(); it != m_w.end();) {
        if (*it != old)
            ++it;
        else if (replacement)
            *it++ = replacement;
        else
            it = m_w.erase(it);
    }
}

} // namespace BufferApi
