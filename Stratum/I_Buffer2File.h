#pragma once

#include "Keel/I_Plugin.h"
#include "Keel/PluginParameters.h"

#include <QString>

#include <cstdio>

namespace BufferApi {

class I_Buffer;

using FileParameters = RTE::PluginParameters;
using FileParameterValue = RTE::PluginParameterValue;

// A file type of the category "Morvane.Buffer2File", named by its upper-cased extension.
// The caller owns the stream; a plug-in that closes it sets "ClosedFile".
class I_Buffer2File : public RTE::I_Plugin
{
public:
    static constexpr const char* Category = "Morvane.Buffer2File";
    std::string GetPluginName() const final { return Category; }
    virtual FileParameters GetExportParameters() const = 0;
    virtual void Export(const I_Buffer* buffer, FILE* file, FileParameters& parameters) = 0;
    virtual I_Buffer* ImportInformation(FILE* file, const QString& path, unsigned& sizeX, unsigned& sizeY,
                                        unsigned& sizeZ, unsigned& frameCount, bool withAttributes) = 0;
    virtual FileParameters GetImportParameters() const = 0;
    virtual I_Buffer* Import(FILE* file, FileParameters& parameters) = 0;
};

} // namespace BufferApi
