#pragma once

#include "Stratum/C_PlaneFactory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BufferApi {

class I_Frame;
class I_FrameImage;

class C_FrameBaseParam : public C_PlaneBaseParam
{
public:
    C_FrameBaseParam(unsigned sizeX, unsigned sizeY, unsigned sizeZ) : C_PlaneBaseParam(sizeX, sizeY), sizeZ(sizeZ) {}

    unsigned sizeZ;
    // One pointer per plane (not owned here: the planes made on them take them over);
    // empty lets the frame allocate its planes.
    std::vector<void*> planeMemories;
};

class C_FrameImageParam : public C_FrameBaseParam
{
public:
    C_FrameImageParam(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType dataType)
        : C_FrameBaseParam(sizeX, sizeY, sizeZ), dataType(dataType)
    {
    }

    E_DataType dataType;
    // Planes on memory that another owner keeps, one per z (a frame's share of a block of
    // consecutive planes, or memory of the caller's): the planes never free it and hold
    // blockShare (when set) as long as they live.
    std::shared_ptr<const void> blockShare;
    std::vector<void*> blockPlanes;
};

class C_FrameProfileParam : public C_FrameBaseParam
{
public:
    C_FrameProfileParam(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType dataType)
        : C_FrameBaseParam(sizeX, sizeY, sizeZ), dataType(dataType)
    {
    }

    E_DataType dataType;
};

class C_FrameVectorParam : public C_FrameBaseParam
{
public:
    C_FrameVectorParam(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType dataType, unsigned choices)
        : C_FrameBaseParam(sizeX, sizeY, sizeZ), dataType(dataType), choices(choices)
    {
    }

    E_DataType dataType;
    unsigned choices;
};

class C_FrameFactory
{
public:
    using Creator = I_Frame* (*)(const C_FrameBaseParam*);

    virtual ~C_FrameFactory() = default;

    static C_FrameFactory* GetInstance();

    // Refuses a taken name with an exception and keeps the first creator.
    bool Register(const std::string& frameType, Creator creator);
    // Null for an unknown type and for every failure of the creator; the caller owns the frame.
    I_Frame* CreateFrame(const std::string& frameType, const C_FrameBaseParam* param) const;
    I_FrameImage* CreateImageFrame(const C_FrameBaseParam* param) const;

private:
    C_FrameFactory() = default;

    std::map<std::string, Creator> m_creators;
};

} // namespace BufferApi
