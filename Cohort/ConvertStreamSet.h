#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
} // namespace RTE

namespace BufferApi {
class I_Buffer;
} // namespace BufferApi

namespace DataObjects {
class I_Trace;
} // namespace DataObjects

namespace SetApi {

// How the buffer files of a converted set are compressed and laid out. Pack type 20 is the IM7
// pack type of the "LZ4" codec.
struct CompressionOptions
{
    BufferApi::BufferPackType_t packTypeWord = 20;
    BufferApi::BufferPackType_t packTypeFloat = 20;
    bool planeWiseStorageForWord = true;
    bool planeWiseStorageForFloat = true;
};

// Turns the stream set at path, in place, into a file-based set of buffer files with the given
// compression. Runs on the calling thread. A failure while preparing or while moving the sets
// kept inside the recording is thrown; a failure while copying or swapping the sets is stored in
// error (left untouched on success and on cancel), and the source is then still in place.
void ConvertStreamSetToNativeSet(const QString& path, const CompressionOptions& options,
                                 RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                                 std::exception_ptr& error);

// One image frame per trace, as wide as the trace has points and 2 rows high, of doubles: row 0
// the y and row 1 the x coordinates; the scales carry the traces' axis units and descriptions.
std::unique_ptr<BufferApi::I_Buffer> ConvertTracesToBuffer(const std::vector<std::shared_ptr<DataObjects::I_Trace>>& traces);

// The process-wide options: plain values without lock, holding the defaults from load on. Nothing
// reads them on its own; the host passes them on where they apply.
void SetBufferPackType(BufferApi::BufferPackType_t word, BufferApi::BufferPackType_t floating);
void GetBufferPackType(BufferApi::BufferPackType_t& word, BufferApi::BufferPackType_t& floating);
void EnablePlaneWiseStorageForWord(bool enable);
void EnablePlaneWiseStorageForFloat(bool enable);
bool PlaneWiseStorageEnabledForWord();
bool PlaneWiseStorageEnabledForFloat();
CompressionOptions& compressionOptions();

} // namespace SetApi
