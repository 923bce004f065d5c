/*
 * Makes detached copies of buffer scales that report their changes back to where they came from.
 * Each copy carries a callback holding a raw pointer to its frame or component, so it does not
 * keep that object alive.
 */
#include "Tessera/LinearScaleFromBufferScale.h"

#include "Keel/Exception.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"
#include "Trellis/LinearScale.h"

namespace DataObjects::Private {

namespace {

using Getter = const Mv::LinearScale& (BufferApi::I_Frame::*)() const;
using Setter = void (BufferApi::I_Frame::*)(const Mv::LinearScale&);

// The getter and the setter must name the same scale, or changes to one scale would land in
// another.
std::unique_ptr<Mv::LinearScale> WritingBack(BufferApi::I_Frame* frame, Getter get, Setter set)
{
    auto view = std::make_unique<Mv::LinearScale>((frame->*get)());
    view->setChangedCallback([frame, set](const Mv::LinearScale& changed) { (frame->*set)(changed); });
    return view;
}

} // namespace

std::unique_ptr<Mv::LinearScale> GetScaleOnFrame(BufferApi::I_Frame* frame, E_ScaleType type)
{
    switch (type) {
    case ScaleX:
        return WritingBack(frame, &BufferApi::I_Frame::GetScaleX, &BufferApi::I_Frame::SetScaleX);
    case ScaleY:
        return WritingBack(frame, &BufferApi::I_Frame::GetScaleY, &BufferApi::I_Frame::SetScaleY);
    case ScaleZ:
        return WritingBack(frame, &BufferApi::I_Frame::GetScaleZ, &BufferApi::I_Frame::SetScaleZ);
    case ScaleI:
        return WritingBack(frame, &BufferApi::I_Frame::GetScaleI, &BufferApi::I_Frame::SetScaleI);
    }
    // Reached only by a value outside the enumerators, for instance an integer 4 cast to the type,
    // as every case above returns.
    RTE_THROW(RTE::Exception, QStringLiteral("Invalid scale type"));
}

std::unique_ptr<Mv::LinearScale> GetScaleOnComponent(BufferApi::I_Component* component)
{
    auto view = std::make_unique<Mv::LinearScale>(component->GetScale());
    view->setChangedCallback([component](const Mv::LinearScale& changed) { component->SetScale(changed); });
    return view;
}

} // namespace DataObjects::Private
