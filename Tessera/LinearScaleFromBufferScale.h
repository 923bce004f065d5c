#pragma once

#include <memory>

namespace BufferApi {
class I_Component;
class I_Frame;
} // namespace BufferApi

namespace Mv {
class LinearScale;
}

namespace DataObjects::Private {

// One scale of a frame.
enum E_ScaleType : int
{
    ScaleX = 0,
    ScaleY = 1,
    ScaleZ = 2,
    ScaleI = 3
};

// A copy of the frame's scale of the type whose every change writes all four of its
// values back into the frame ("Invalid scale type" for a type other than 0 to 3). The
// copy is a snapshot: changes made to the frame directly do not reach it, and its next
// change overwrites them. The frame must outlive every change made through the copy;
// a copy of the copy is an ordinary scale.
std::unique_ptr<Mv::LinearScale> GetScaleOnFrame(BufferApi::I_Frame* frame, E_ScaleType type);
// The same for the value scale of a component.
std::unique_ptr<Mv::LinearScale> GetScaleOnComponent(BufferApi::I_Component* component);

} // namespace DataObjects::Private
