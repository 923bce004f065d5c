#pragma once

#include <cstdint>
#include <string>

namespace BufferApi {

class I_Frame;
class I_FrameImage;

// Copies planes of components between frames and sets planes to one value. Copies go
// through double with the destination's conversion; destination elements outside the
// common area take the destination plane's fill value. Every failure raises
// RTE::Exception before anything is written.
class C_ComponentOp
{
public:
    static void CopyComponent(const I_Frame* source, std::uint32_t component, std::uint32_t sourcePlane,
                              I_Frame* destination, std::uint32_t destinationPlane);
    // Adds the component to the destination (with the source's element type) when it lacks it.
    static void CopyComponent(const I_Frame* source, std::string name, std::uint32_t sourcePlane,
                              I_Frame* destination, std::uint32_t destinationPlane);
    static I_FrameImage* CopyComponentToImage(const I_Frame* source, std::uint32_t component,
                                              std::uint32_t sourcePlane, I_FrameImage* destination,
                                              std::uint32_t destinationPlane);
    // A null destination gives a new one-plane image frame of the source's size and the
    // component's element type, owned by the caller. Returns the destination.
    static I_FrameImage* CopyComponentToImage(const I_Frame* source, std::string name, std::uint32_t sourcePlane,
                                              I_FrameImage* destination, std::uint32_t destinationPlane);
    static I_Frame* CopyImageToComponent(const I_FrameImage* source, std::uint32_t sourcePlane,
                                         I_Frame* destination, std::uint32_t component,
                                         std::uint32_t destinationPlane);
    static I_Frame* CopyImageToComponent(const I_FrameImage* source, std::uint32_t sourcePlane,
                                         I_Frame* destination, std::string name, std::uint32_t destinationPlane);
    // Copies the common area of every deletable component of the source that the destination
    // also has; the other elements of the destination stay as they are.
    static void CopyNonDataComponents(const I_Frame* source, std::uint32_t sourcePlane, I_Frame* destination,
                                      std::uint32_t destinationPlane);
    // Stores the value with the plane's conversion into one plane, or into all planes.
    static void SetComponentConst(I_Frame* frame, std::uint32_t component, double value, std::uint32_t plane,
                                  bool allPlanes);
    static void SetComponentConst(I_Frame* frame, std::string name, double value, std::uint32_t plane,
                                  bool allPlanes);
    // Fills a plane of a double, float, int or unsigned short component with the value,
    // converted without clamping (integers keep their low bits).
    static void SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane,
                                   unsigned short value);
    static void SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane, int value);
    static void SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane, float value);
    static void SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane, double value);
};

} // namespace BufferApi
