/*
 * Implements the vector frame that has just U and V. Create builds one from factory parameters,
 * Clone copies it with or without data, and GetVector and SetVector reach the planes of one choice
 * through the base's m_u and m_v lists. The component lists and their upkeep stay in the base
 * class.
 */
#include "Stratum/C_FrameVector2C.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"

#include <memory>

namespace BufferApi {

const std::string I_FrameVector2C::FT_VECTOR_2C = "FT_VECTOR_2C";

C_FrameVector2C::C_FrameVector2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices)
    : C_FrameVector(sizeX, sizeY, sizeZ, type, choices)
{
}

C_FrameVector2C::C_FrameVector2C(const C_FrameVector2C& other)
    : I_Frame(other)
    , I_FrameVector(other)
    , C_FrameVector(other)
    , I_FrameVector2C(other)
{
}

I_Frame* C_FrameVector2C::Create(const C_FrameBaseParam* param)
{
    const auto* vector = dynamic_cast<const C_FrameVectorParam*>(param);
    // The cast also gives null for a null param, so that case ends in the same exception.
    if (!vector)
        RTE_THROW(RTE::Exception, QStringLiteral("Wrong parameter type, bit plane could not be created."));
    return new C_FrameVector2C(vector->sizeX, vector->sizeY, vector->sizeZ, vector->dataType, vector->choices);
}

I_Frame* C_FrameVector2C::Clone(bool withData) const
{
    if (withData)
        return new C_FrameVector2C(*this);
    // The unique_ptr frees the new frame if CompleteBlankClone throws; on success the caller takes
    // ownership.
    auto frame = std::make_unique<C_FrameVector2C>(m_sizeX, m_sizeY, m_sizeZ, GetDataType(), m_choices);
    CompleteBlankClone(*frame);
    return frame.release();
}

bool C_FrameVector2C::IsEqual(const I_Frame* other) const
{
    // A null other or a frame of another kind fails the cast and counts as unequal before the base
    // compares anything.
    return dynamic_cast<const C_FrameVector2C*>(other) && C_FrameVector::IsEqual(other);
}

std::string C_FrameVector2C::GetFrameType() const
{
    return FT_VECTOR_2C;
}

void C_FrameVector2C::GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, unsigned choice) const
{
    // Zeroed first, so each early return below leaves a zero vector.
    u = v = 0.0;
    if (choice >= m_choices || choice >= m_u.size() || choice >= m_v.size())
        return;
    const I_PlaneBase* planeU = m_u[choice]->GetPlane(z);
    const I_PlaneBase* planeV = m_v[choice]->GetPlane(z);
    if (!planeU || !planeV || x >= planeU->GetWidth() || y >= planeU->GetHeight())
        return;
    u = planeU->GetValue(x, y);
    v = planeV->GetValue(x, y);
}

void C_FrameVector2C::SetVector(unsigned x, unsigned y, unsigned z, double u, double v, unsigned choice)
{
    if (choice >= m_choices || choice >= m_u.size() || choice >= m_v.size())
        return;
    I_PlaneBase* planeU = m_u[choice]->GetPlane(z);
    I_PlaneBase* planeV = m_v[choice]->GetPlane(z);
    // Both planes are looked up before either is written, so a missing plane never leaves half a
    // vector. The position is left to SetValue, which C_Plane ignores outside its bounds.
    if (!planeU || !planeV)
        return;
    planeU->SetValue(x, y, u);
    planeV->SetValue(x, y, v);
}

} // namespace BufferApi
