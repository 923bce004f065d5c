/*
 * Maps frame type names to creator functions and makes frames through them, turning an unknown
 * type or a creator's exception into null.
 */
#include "Stratum/C_FrameFactory.h"

#include "Keel/Exception.h"
#include "Stratum/I_FrameImage.h"

namespace BufferApi {

C_FrameFactory* C_FrameFactory::GetInstance()
{
    // Built on the first call, so registration during static initialisation finds it ready.
    static C_FrameFactory instance;
    return &instance;
}

bool C_FrameFactory::Register(const std::string& frameType, Creator creator)
{
    if (m_creators.count(frameType) != 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Frame type already registered."));
    m_creators.emplace(frameType, creator);
    return true;
}

I_Frame* C_FrameFactory::CreateFrame(const std::string& frameType, const C_FrameBaseParam* param) const
{
    const auto it = m_creators.find(frameType);
    if (it == m_creators.end())
        return nullptr;
    try {
        return it->second(param);
    } catch (...) {
        return nullptr;
    }
}

I_FrameImage* C_FrameFactory::CreateImageFrame(const C_FrameBaseParam* param) const
{
    I_Frame* frame = CreateFrame(I_FrameImage::FT_IMAGE, param);
    auto* image = dynamic_cast<I_FrameImage*>(frame);
    // A frame of another kind fails the cast and would leak; deleting null does nothing.
    if (!image)
        delete frame;
    return image;
}

} // namespace BufferApi
