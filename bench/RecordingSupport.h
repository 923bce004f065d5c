#pragma once

// What the recording benchmarks share: a recording of 4 cameras of 2048 x 2048 16-bit frames,
// and its peer, plain sequential fwrite loops of the same bytes into 4 files, flushed as often as
// the streams flush (every 10 frames, and a side file synced at the end as the recording's closing
// commits do).

#include "Keel/HeapMemory.h"

#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameTransformerChain.h"
#include "Tessera/RecordedFrame.h"
#include "Tessera/RecordedImage.h"

#include <QDir>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace bench::recording {

constexpr int Width = 2048;
constexpr int Height = 2048;
constexpr int Cameras = 4;
constexpr std::size_t FrameBytes = std::size_t(Width) * Height * 2;
constexpr int FlushEvery = 10;

inline bool PlainWrites(const QString& folder, const std::vector<std::uint16_t>& frame, int images)
{
    std::vector<FILE*> files;
    for (int c = 0; c < Cameras; ++c)
        files.push_back(std::fopen((folder + QStringLiteral("/plain%1").arg(c)).toLocal8Bit().constData(), "wb"));
    bool ok = true;
    for (FILE* file : files)
        ok = ok && file;
    for (int k = 0; ok && k < images; ++k) {
        for (FILE* file : files) {
            ok = ok && std::fwrite(frame.data(), 1, FrameBytes, file) == FrameBytes;
            if ((k + 1) % FlushEvery == 0)
                ok = ok && std::fflush(file) == 0;
        }
    }
    for (FILE* file : files)
        if (file)
            ok = std::fclose(file) == 0 && ok;
    // A recording ends by committing its side files to disk (the attribute streams are saved
    // files): the same flushing here, one small file synced after the data.
    FILE* side = std::fopen((folder + QStringLiteral("/plain.attr")).toLocal8Bit().constData(), "wb");
    ok = ok && side && std::fwrite("end", 1, 3, side) == 3 && std::fflush(side) == 0 && ::fdatasync(fileno(side)) == 0;
    if (side)
        ok = std::fclose(side) == 0 && ok;
    return ok;
}

inline DataObjects::RecordedImage RecordedCameras(const std::vector<std::uint16_t>& frame)
{
    DataObjects::RecordedImage image;
    for (int c = 0; c < Cameras; ++c) {
        auto data = std::make_unique<RTE::HeapMemory>(FrameBytes);
        std::memcpy(data->get(), frame.data(), FrameBytes);
        image.append(std::make_unique<DataObjects::RecordedFrame>(QSize(Width, Height), std::move(data),
                                                                  std::make_unique<DataObjects::FrameDecoder::Raw16>(),
                                                                  DataObjects::FrameTransformerChain()));
    }
    return image;
}

inline void Clean(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace bench::recording
