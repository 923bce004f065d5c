#pragma once

#include <string>

namespace Mv {
class LinearScale;
}

namespace BufferApi {

class I_AttributeBase;
class I_Buffer;

// A buffer as a multi-line 8-bit text: its global attributes, then per frame its name,
// kind, sizes, scales, value range, six sample pixels and components. Texts enter as
// Latin-1; numbers are written in the "C" conventions whatever the locale. The buffer
// must outlive the dump object.
class C_BufferDump
{
public:
    explicit C_BufferDump(const I_Buffer* buffer) : m_buffer(buffer) {}
    C_BufferDump(const C_BufferDump&) = default;
    C_BufferDump& operator=(const C_BufferDump&) = default;

    // Empty for a null buffer.
    std::string ToString() const;

private:
    std::string DumpAttribute(I_AttributeBase* attribute, const std::string& indent) const;
    std::string DumpScale(const Mv::LinearScale& scale, char axis) const;

    const I_Buffer* m_buffer;
};

} // namespace BufferApi
