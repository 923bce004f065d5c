#pragma once

// Tools for finished stream sets and for sets in general: an attribute stream appended after
// the recording, the scale streams replaced by per-frame scales, what kind of set a set is and
// the display name of its type.

#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace SetApi {

class I_Set;
class AttributeWriter;

// Adds an attribute stream for one frame (frame >= 0) or for the whole image (frame < 0) to the
// stream set and returns its open writer; the index names the stream before its content is
// written. The prefix is "AppendedAttributes_<yyyyMMdd>_<hhmmss>_<global or frame>"; when that
// prefix is taken already (two calls within one second), "_2", "_3", ... is added.
std::unique_ptr<AttributeWriter> AppendAttributesToStreamSet(I_Set* set, int frame);

bool IsStreamSet(const std::shared_ptr<I_Set>& set);
bool IsRepairedStreamSet(const std::shared_ptr<I_Set>& set);

// Replaces the scale streams of a finished stream set by one scale stream per frame,
// "FrameScales<frame>", valid for all images.
class StreamSetRescaler
{
public:
    // RTE::VerificationFailed "Destination folder of the stream set is empty" for an empty folder.
    explicit StreamSetRescaler(const QString& folder);

    void SetFrameScales(std::uint32_t frame, const Mv::LinearScale& x, const Mv::LinearScale& y,
                        const Mv::LinearScale& z, const Mv::LinearScale& i);

    // The new scale files and the index are written first; the files of the scale streams the
    // index no longer names are deleted last, so a failed write leaves a set that reads as before.
    void Write() const;

private:
    struct Entry
    {
        std::uint32_t frame;
        Mv::LinearScale x;
        Mv::LinearScale y;
        Mv::LinearScale z;
        Mv::LinearScale i;
    };

    QString m_folder;
    std::vector<Entry> m_frameScales;
};

// "invalid" for a missing path or no set, "?" for a set of no known kind.
QString GetTypeNameOfSet(const QString& path);
QString GetTypeNameOfSet(const std::shared_ptr<I_Set>& set);

} // namespace SetApi
