#pragma once

// The forms a buffer file takes, for round trips that must hold in each: the pack types
// that store blocks differently, in the single-block and the plane-table layout.
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"

#include <memory>
#include <vector>

struct BufferFileForm
{
    const char* name;
    BufferApi::FileParameters parameters;
};

inline const std::vector<BufferFileForm>& BufferFileForms()
{
    static const std::vector<BufferFileForm> forms = {
        {"pack 0", {{"PackType", 0}, {"PlaneTable", false}}},
        {"pack 2", {{"PackType", 2}, {"PlaneTable", false}}},
        {"pack 20", {{"PackType", 20}, {"PlaneTable", false}}},
        {"plane table, pack 0", {{"PackType", 0}, {"PlaneTable", true}}},
        {"plane table, pack 2", {{"PackType", 2}, {"PlaneTable", true}}},
        {"plane table, pack 20", {{"PackType", 20}, {"PlaneTable", true}}},
    };
    return forms;
}

// The buffer written to the path in the form and read back.
inline std::unique_ptr<BufferApi::I_Buffer> WrittenAndReadBack(const BufferApi::I_Buffer& buffer, const QString& path,
                                                               const BufferFileForm& form)
{
    BufferApi::ExportBuffer(&buffer, path, form.parameters);
    return std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(path, {}));
}
