/*
 * Puts import and export of both types behind the I_Buffer2File interface in a shared base class;
 * the two derived classes add only the type name and description they report and a factory
 * function each.
 */
#pragma once

#include "Stratum/I_Buffer2File.h"

#include <memory>

// The IM7 and VC7 file types: one implementation, two names.
class C_IM7_VC7 : public BufferApi::I_Buffer2File
{
public:
    BufferApi::FileParameters GetExportParameters() const override;
    void Export(const BufferApi::I_Buffer* buffer, FILE* file, BufferApi::FileParameters& parameters) override;
    // Counterpart of Import for a look at the header: besides the buffer it returns, the stated
    // sizes and frame count come back through the references.
    BufferApi::I_Buffer* ImportInformation(FILE* file, const QString& path, unsigned& sizeX, unsigned& sizeY,
                                           unsigned& sizeZ, unsigned& frameCount, bool withAttributes) override;
    BufferApi::FileParameters GetImportParameters() const override;
    BufferApi::I_Buffer* Import(FILE* file, BufferApi::FileParameters& parameters) override;
};

class C_IM7 : public C_IM7_VC7
{
public:
    std::string GetPluginType() const override { return "IM7"; }
    std::string GetPluginDescription() const override { return "Morvane image file format IM7"; }
    // The caller owns the returned plugin through the unique_ptr.
    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext* context);
};

class C_VC7 : public C_IM7_VC7
{
public:
    std::string GetPluginType() const override { return "VC7"; }
    std::string GetPluginDescription() const override { return "Morvane file format VC7"; }
    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext* context);
};
