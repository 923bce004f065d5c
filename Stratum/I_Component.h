/*
 * Abstract interface of one named component, whose planes are reached by z index and share one
 * data type and one scale.
 */
#pragma once

#include "Stratum/DataType.h"

#include <memory>
#include <string>

namespace Mv {
class LinearScale;
}

namespace BufferApi {

class I_PlaneBase;

// A named stack of planes, one per z, with one value scale.
class I_Component
{
public:
    I_Component() = default;
    I_Component(const I_Component&) {}
    // Copies nothing, as the interface has no data; implementing classes must copy their own.
    I_Component& operator=(const I_Component&) { return *this; }
    virtual ~I_Component() = default;

    virtual E_DataType GetDataType() const = 0;
    virtual std::string GetName() const = 0;
    virtual Mv::LinearScale& GetScale() = 0;
    virtual unsigned GetNumberOfPlanes() const = 0;
    // A raw view that does not keep the plane alive, so fetch it again after SetPlane.
    virtual I_PlaneBase* GetPlane(unsigned index) const = 0;
    virtual void SetPlane(unsigned index, std::shared_ptr<I_PlaneBase> plane) = 0;
    virtual void SetScale(const Mv::LinearScale& scale) = 0;
};

} // namespace BufferApi
