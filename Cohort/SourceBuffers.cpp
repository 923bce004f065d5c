/*
 * Finds the buffer from which a given one was made. The buffer's own attributes come first:
 * SourceOfWantedKind either settles the search or hands back a path, from which DetectSourceFile
 * finds a set and an index. LoadSourceBuffer returns the buffer at that index, while
 * LoadSourcePlane goes on through SelectPlane to bring the frame and plane to the front. A source
 * that is not found, or a source set that does not open, gives an empty pointer.
 */
#include "Cohort/SourceBuffers.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/SetProvenance.h"

#include "Keel/AttributeNames.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameVector.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace SetApi {

namespace {

QString Text(BufferApi::I_Buffer* buffer, const std::string& name)
{
    return BufferApi::C_BufferAttributes(buffer).GetString(name);
}

QString SourceFileOf(BufferApi::I_Buffer* buffer)
{
    const QString source = Text(buffer, Attr::sourceFile);
    return source.isEmpty() ? Text(buffer, Attr::sourceFileExp) : source;
}

// "GridZ", else the vector grid Z of frame 0 (1 for other frames); 0 for a buffer without
// either.
long long GridZ(BufferApi::I_Buffer* buffer)
{
    const QString text = Text(buffer, "GridZ");
    if (text.isEmpty() && buffer->GetNumberOfFrames() > 0) {
        if (const auto* vector = dynamic_cast<const BufferApi::I_FrameVector*>(buffer->GetFrame(0)))
            return std::max<long long>(vector->GetGridZ(), 1);
        return 1;
    }
    // A text that does not start with a number gives 0, as atoi does.
    return std::atoi(text.toLatin1().constData());
}

std::unique_ptr<BufferApi::I_Buffer> SelectPlane(BufferApi::I_Buffer* buffer, const QString& path,
                                                 I_Set::E_SetType type, int frame, int plane)
{
    const std::optional<SetFileDesc> source = DetectSourceFile(path, type);
    if (!source)
        return nullptr;
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(source->path, true);
    if (!set->IsOpen())
        return nullptr;
    std::unique_ptr<BufferApi::I_Buffer> result = set->LoadBuffer(source->index);
    const QString subSet = result ? Text(result.get(), "TomoVolumeSubSetName") : QString();
    if (!subSet.isEmpty()) {
        // A reconstructed volume: the slice of the plane sits in a sub-set of the source set.
        const long long grid = GridZ(buffer);
        // Takes the middle slice of the plane, the lower of the two for an even grid: grid 8 and
        // plane 2 cover slices 16 to 23, and 8 * 2 + 4 - 1 is 19. The product is formed in 64 bits
        // because grid is a long long.
        const long long slice = grid * plane + grid / 2 - 1;
        // Frees the buffer that only served to name the sub-set. It also leaves the result empty
        // when the slice is out of range, such as -1 for grid 0.
        result.reset();
        if (slice >= 0 && slice <= static_cast<long long>(UINT_MAX)) {
            try {
                const std::shared_ptr<I_Set> volume =
                    C_SetFactory::Instance().Open(source->path + QStringLiteral("/") + subSet, true);
                result = volume->LoadBuffer(static_cast<unsigned int>(slice));
            } catch (...) {
                // A sub-set that cannot be opened or read counts as no source. The source set
                // itself was opened outside this try, so its exceptions reach the caller.
                return nullptr;
            }
        }
    }
    // The frame count is cast to a signed type, so that frame is not turned into an unsigned
    // number by the comparison.
    if (!result || frame >= static_cast<long long>(result->GetNumberOfFrames()))
        return nullptr;
    // Each removal moves the other frames down by one, so index 0 is right every time. For frame 2
    // of 4, two removals make it frame 0, and the former frame 3 stays behind it.
    for (int i = 0; i < frame; ++i)
        result->RemoveFrame(0);
    BufferApi::I_Frame* first = result->GetFrame(0);
    // A slice from a sub-set already is the wanted plane. Otherwise the plane is copied over plane
    // 0 of the same frame, unless it is 0 already or lies beyond the frame's planes.
    if (subSet.isEmpty() && plane > 0 && static_cast<unsigned int>(plane) < first->GetSizeZ())
        first->CopyPlane(0, first, static_cast<unsigned int>(plane));
    return result;
}

// The source file of the buffer when it lies in a set of the wanted kind, imported whole; else
// nothing, with the path to go on from.
std::unique_ptr<BufferApi::I_Buffer> SourceOfWantedKind(BufferApi::I_Buffer* buffer, I_Set::E_SetType type,
                                                        QString& next, bool& found)
{
    // found means that the search is over, not that there is a buffer. It is also true, with an
    // empty result, when the folder of the source file does not open as a set, and the callers
    // then do not go on with next.
    found = false;
    const QString source = SourceFileOf(buffer);
    if (source.isEmpty()) {
        next = Text(buffer, Attr::loadFile);
        return nullptr;
    }
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(QFileInfo(source).absolutePath(), true);
    if (!set->IsOpen()) {
        found = true;
        return nullptr;
    }
    // The kinds are bits, so type may name several at once and one common bit is enough.
    if (set->GetSetType() & type) {
        found = true;
        return std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(source, BufferApi::FileParameters()));
    }
    next = source;
    return nullptr;
}

} // namespace

std::unique_ptr<BufferApi::I_Buffer> LoadSourceBuffer(const QString& path, I_Set::E_SetType type)
{
    const std::optional<SetFileDesc> source = DetectSourceFile(path, type);
    if (!source)
        return nullptr;
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(source->path, true);
    return set->IsOpen() ? set->LoadBuffer(source->index) : nullptr;
}

std::unique_ptr<BufferApi::I_Buffer> LoadSourceBuffer(BufferApi::I_Buffer* buffer, I_Set::E_SetType type)
{
    if (!buffer)
        return nullptr;
    QString next;
    bool found = false;
    std::unique_ptr<BufferApi::I_Buffer> result = SourceOfWantedKind(buffer, type, next, found);
    // next is either the source file, whose set is of another kind, or the "LoadFile" text when no
    // source file is named.
    return found ? std::move(result) : LoadSourceBuffer(next, type);
}

std::unique_ptr<BufferApi::I_Buffer> LoadSourcePlane(BufferApi::I_Buffer* buffer, I_Set::E_SetType type, int frame,
                                                     int plane)
{
    if (!buffer)
        return nullptr;
    QString next;
    bool found = false;
    std::unique_ptr<BufferApi::I_Buffer> result = SourceOfWantedKind(buffer, type, next, found);
    return found ? std::move(result) : SelectPlane(buffer, next, type, frame, plane);
}

} // namespace SetApi
