#pragma once

#include "Keel/Exception.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// The buffer of an IM7 file held in memory; empty when the reader refuses the bytes.
inline std::unique_ptr<BufferApi::I_Buffer> ReadIM7FromMemory(const std::uint8_t* data, std::size_t size)
{
    FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return nullptr;
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    try {
        BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), file, {});
    } catch (const RTE::Exception&) {
        buffer.reset();
    }
    std::fclose(file);
    return buffer;
}
