#pragma once

#include "Stratum/I_PlaneBase.h"

#include <map>
#include <memory>

namespace BufferApi {

class C_PlaneBaseParam
{
public:
    C_PlaneBaseParam() = default;
    C_PlaneBaseParam(unsigned sizeX, unsigned sizeY, void* planeMemory = nullptr)
        : sizeX(sizeX), sizeY(sizeY), planeMemory(planeMemory)
    {
    }
    C_PlaneBaseParam(const C_PlaneBaseParam&) = default;
    C_PlaneBaseParam& operator=(const C_PlaneBaseParam&) = default;
    virtual ~C_PlaneBaseParam() = default;

    unsigned sizeX = 0;
    unsigned sizeY = 0;
    // Handed-in memory (allocated with new[] of the element type), taken over by the plane.
    void* planeMemory = nullptr;
    // When sharedPlane is set the plane lives there instead, on memory that another owner
    // keeps: the plane never frees it and holds sharedBlock (when set) as long as it lives.
    std::shared_ptr<const void> sharedBlock;
    void* sharedPlane = nullptr;
};

class C_PlaneFactory
{
public:
    using Creator = I_PlaneBase* (*)(const C_PlaneBaseParam&);

    static C_PlaneFactory* GetInstance();

    bool Register(const E_DataType& type, Creator creator);
    // Null for a type without creator and when the creator fails.
    I_PlaneBase* CreatePlane(const E_DataType& type, const C_PlaneBaseParam& param) const;
    void Clear();

private:
    C_PlaneFactory() = default;

    std::map<E_DataType, Creator> m_creators;
};

I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height);
I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height, void* memory);

} // namespace BufferApi
