#pragma once

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <functional>
#include <ostream>
#include <memory>
#include <string>

// Readable texts in failure reports.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The message of the library exception an action raises.
inline QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// A buffer of count unsigned-16-bit image frames of the given size.
inline std::unique_ptr<BufferApi::I_Buffer> ImageBuffer(unsigned count, unsigned sizeX = 2, unsigned sizeY = 2,
                                                        unsigned sizeZ = 1,
                                                        BufferApi::E_DataType type = BufferApi::DT_WORD)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned i = 0; i < count; ++i)
        buffer->CreateImageFrame(sizeX, sizeY, sizeZ, type);
    return buffer;
}
