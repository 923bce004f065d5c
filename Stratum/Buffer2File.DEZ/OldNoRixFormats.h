#pragma once

#include "Stratum/I_Buffer2File.h"

#include <array>
#include <cstdint>
#include <memory>

namespace BufferApi {

// The 256-byte header of the older IMG, DEZ and VEC files.
using OldHeader = std::array<std::uint8_t, 256>;

// The kind of data that the older header names for a buffer (the IMG form of word images
// unpacked, else packed), and the pack type of the data block of a kind.
std::int16_t OldHeaderKind(const I_Buffer* buffer, bool img);
int PackTypeOfOldKind(int kind);

// Builds the older header for a buffer; refuses what IM7 refuses.
OldHeader WriteOldHeader(const I_Buffer* buffer, bool img);

// The date that a read of an older header gives back for the one written: the header holds
// eight characters of it.
QString OlderHeaderDate(const QString& date);

// Reads an older file from its start into an empty buffer.
void ReadOldBuffer(I_Buffer* buffer, FILE* file, bool vectorFile, bool convertByteToWord);

// The IMG, DEZ and VEC file types: one implementation, three names.
class C_OldNoRixFormats : public I_Buffer2File
{
public:
    FileParameters GetExportParameters() const override;
    void Export(const I_Buffer* buffer, FILE* file, FileParameters& parameters) override;
    I_Buffer* ImportInformation(FILE* file, const QString& path, unsigned& sizeX, unsigned& sizeY, unsigned& sizeZ,
                                unsigned& frameCount, bool withAttributes) override;
    FileParameters GetImportParameters() const override;
    I_Buffer* Import(FILE* file, FileParameters& parameters) override;
};

class C_IMG : public C_OldNoRixFormats
{
public:
    std::string GetPluginType() const override { return "IMG"; }
    std::string GetPluginDescription() const override { return "Morvane image file format IMG"; }
    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext* context);
};

class C_DEZ : public C_OldNoRixFormats
{
public:
    std::string GetPluginType() const override { return "DEZ"; }
    std::string GetPluginDescription() const override { return "Morvane image file format DEZ"; }
    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext* context);
};

class C_VEC : public C_OldNoRixFormats
{
public:
    std::string GetPluginType() const override { return "VEC"; }
    std::string GetPluginDescription() const override { return "Morvane vector file format VEC"; }
    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext* context);
};

} // namespace BufferApi
