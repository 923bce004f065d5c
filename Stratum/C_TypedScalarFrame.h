#pragma once

#include "Stratum/DataType.h"
#include "Stratum/TypedScalarComponent.h"

#include <QString>

#include <list>
#include <string>

namespace BufferApi {

class I_Buffer;
class I_Component;
class I_Frame;

// Names a frame-bound typed scalar, in every frame of a buffer or in one frame, and finds
// its components on demand. Owns nothing; the buffer or frame must outlive the handle.
class C_TypedScalarFrame
{
public:
    // Over all frames of the buffer; existing when frame 0 holds the typed scalar.
    C_TypedScalarFrame(I_Buffer* buffer, const std::string& name);
    C_TypedScalarFrame(I_Frame* frame, const std::string& name);
    C_TypedScalarFrame(const C_TypedScalarFrame&) = default;
    C_TypedScalarFrame& operator=(const C_TypedScalarFrame&) = default;
    ~C_TypedScalarFrame() = default;

    // Copies the named typed scalars (all of frame 0 for an empty list).
    static void Copy(const I_Buffer* source, const std::list<std::string>& names, I_Buffer* destination);
    static void Copy(const I_Frame* source, const std::list<std::string>& names, I_Frame* destination);

    void CopyFrom(const C_TypedScalarFrame& source);
    // Fills the typed scalar of every frame from the pixels of the same frame of an image buffer.
    void ImportFromBuffer(const I_Buffer* source);
    // An image buffer of the values of one frame, or of all for a negative index; the caller owns it.
    I_Buffer* ExportToBuffer(int frameIndex) const;
    I_Component* GetComponent(unsigned frameIndex) const;
    void GetLinearScale(double& factor, double& offset, QString& unit, QString& description) const;
    void SetLinearScale(double factor, double offset, const QString& unit, const QString& description);
    bool IsExisting() const { return m_existing; }
    void Remove();

private:
    I_Component* FindComponent(unsigned frameIndex) const;
    static I_Component* FindComponent(const I_Frame* frame, const std::string& name);
    // Copies the planes of equal size and the scale into the destination's typed scalar.
    static void Copy(const I_Component* source, const std::string& name, I_Frame* destination);
    unsigned FrameCount() const;
    I_Frame* FrameAt(unsigned index) const;

    I_Buffer* m_buffer = nullptr;
    I_Frame* m_frame = nullptr;
    std::string m_name;
    bool m_existing = false;
};

// Creates the typed scalar in every frame and returns a handle over the buffer.
C_TypedScalarFrame CreateTypedScalarFrameBound(I_Buffer* buffer, const std::string& name, E_DataType type);

} // namespace BufferApi
