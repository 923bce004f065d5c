/*
 * Connects the file plugin interface to the IM7 reader and writer, with C_IM7_VC7 doing the work
 * and C_IM7 and C_VC7 adding their factories. Export looks up its options and passes them to
 * WriteBufferIM7. Both import methods create an empty buffer, let C_BufferIM7Reader fill it and
 * release it to the caller only after success, so an exception frees it.
 */
#include "Stratum/Buffer2File.IM7/BufferIM7.h"

#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/I_Buffer.h"

namespace {

// The stored type must match T exactly: a bool under "PackType" is not converted but gives the
// absent value, just like a missing key.
template <class T>
T ParameterOr(const BufferApi::FileParameters& parameters, const char* key, T absent)
{
    const auto found = parameters.find(key);
    if (found == parameters.end())
        return absent;
    if (const T* value = std::get_if<T>(&found->second))
        return *value;
    return absent;
}

} // namespace

BufferApi::FileParameters C_IM7_VC7::GetExportParameters() const
{
    // Export repeats these defaults for absent keys, so change both together.
    return {{"PackType", 0}, {"PlaneTable", false}};
}

void C_IM7_VC7::Export(const BufferApi::I_Buffer* buffer, FILE* file, BufferApi::FileParameters& parameters)
{
    BufferApi::WriteBufferIM7(buffer, file, ParameterOr(parameters, "PackType", 0),
                              ParameterOr(parameters, "PlaneTable", false));
}

BufferApi::I_Buffer* C_IM7_VC7::ImportInformation(FILE* file, const QString&, unsigned& sizeX, unsigned& sizeY,
                                                  unsigned& sizeZ, unsigned& frameCount, bool withAttributes)
{
    // Cleared first, so the caller finds zeros if reading the header raises.
    sizeX = sizeY = sizeZ = frameCount = 0;
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    const BufferApi::IM7HeaderSizes sizes =
        BufferApi::C_BufferIM7Reader::ReadHeaderInformation(buffer.get(), file, withAttributes);
    sizeX = unsigned(sizes.sizeX);
    sizeY = unsigned(sizes.sizeY);
    sizeZ = unsigned(sizes.sizeZ);
    frameCount = unsigned(sizes.frameCount);
    return buffer.release();
}

BufferApi::FileParameters C_IM7_VC7::GetImportParameters() const
{
    return {};
}

BufferApi::I_Buffer* C_IM7_VC7::Import(FILE* file, BufferApi::FileParameters& parameters)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), file, parameters);
    return buffer.release();
}

std::unique_ptr<RTE::I_Plugin> C_IM7::Create(RTE::I_CreationContext*)
{
    return std::make_unique<C_IM7>();
}

std::unique_ptr<RTE::I_Plugin> C_VC7::Create(RTE::I_CreationContext*)
{
    return std::make_unique<C_VC7>();
}
