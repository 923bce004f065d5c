// libFuzzer target: every input is read as an IM7/VC7 file by the buffer-library reader, as a
// set reads it and as an older profile, whole and one plane at a time. Every pixel, flag and
// mask element of what it returns is looked at, so that memory checkers see what a read left unset.
#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Keel/Exception.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace {

// Writes to a volatile object count as observable behaviour, so the compiler has to keep the
// computations that decide them. Its value is never tested.
volatile unsigned sink;

// Turns the elements into one branch that depends on each of them, because a memory checker such
// as MemorySanitizer reports an unset value when a branch depends on it, not when it is merely
// copied. As 31 is odd, the parity of the sum is that of the number of elements differing from a
// value-initialised one: 0, 5, 7 gives 0, 1, 32, which is even, so sink stays as it is.
template <class Values>
void LookAt(const Values& values)
{
    unsigned sum = 0;
    for (const auto& value : values)
        sum = sum * 31 + unsigned(value != std::decay_t<decltype(value)>());
    if (sum % 2)
        sink = sink + 1;
}

void LookAtMask(const DataObjects::Mask& mask)
{
    // The mask is folded byte by byte over its raw storage, whatever its element type; a raw size
    // of 0 reads nothing.
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < mask.GetRawSize(); ++i)
        sum = sum * 31 + bytes[i];
    if (sum % 2)
        sink = sink + 1;
}

void LookAtFields(const DataObjects::ScalarFields& fields)
{
    for (const auto& entry : fields) {
        const DataObjects::ScalarFieldVariant& field = *entry.second;
        // The pixel type is known only at run time, so the dispatcher calls the generic lambda
        // with a tag whose type selects the typed view of the field.
        DataObjects::Private::DispatchPixelType(field.GetDataType(), QString(), [&](auto tag) {
            using T = typename decltype(tag)::type;
            LookAt(DataObjects::CastScalarFieldTo<T>(field).GetDataT());
        });
    }
}

void LookAtImage(const DataObjects::ImageVariant& image)
{
    DataObjects::Private::DispatchPixelType(image.GetDataType(), QString(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        // The cast is to a reference, so an image whose class disagrees with its reported data
        // type throws std::bad_cast instead of being skipped.
        LookAt(dynamic_cast<const DataObjects::Image<T>&>(image));
    });
    LookAtMask(image.GetMask());
    LookAtFields(image.GetScalarFields());
}

void LookAtObject(const DataObjects::Variant& object)
{
    // The casts are tried in turn and the first match decides how the object is walked; an object
    // of another type passes without being looked at.
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object)) {
        for (unsigned f = 0; f < images->getFrameCount(); ++f)
            for (unsigned z = 0; z < images->getFrame(f).GetDepth(); ++z)
                LookAtImage(images->getFrame(f).getPlane(z));
    } else if (const auto* colours = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object)) {
        for (const auto& frame : *colours) {
            for (const DataObjects::Rgb16& pixel : *frame)
                sink = sink + (pixel.red == 1 ? 1 : 0);
            LookAtMask(frame->GetMask());
        }
    } else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object)) {
        for (unsigned f = 0; f < vectors->getFrameCount(); ++f)
            for (unsigned z = 0; z < vectors->getFrame(f).GetDepth(); ++z) {
                const DataObjects::VectorField& field = vectors->GetVectorField(f, z);
                for (unsigned y = 0; y < field.GetHeight(); ++y)
                    for (unsigned x = 0; x < field.GetWidth(); ++x)
                        sink = sink + (field.IsEnabled(x, y) ? 1 : 0) + field.GetActiveChoice(x, y)
                               + (field.GetVector(x, y).x > 0 ? 1 : 0);
                LookAtMask(field.GetMask());
                LookAtFields(field.GetScalarFields());
            }
    }
}

// One file per process, in memory where the system has such a folder; named as a set names its files.
const QString& InputPath()
{
    // Built once per process; the process id keeps fuzzing jobs running side by side from
    // overwriting each other's input.
    static const QString path =
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/brindle_buffer_lib_fuzz_%1.im7").arg(::getpid());
    return path;
}

struct RemoveInput
{
    ~RemoveInput() { QFile::remove(InputPath()); }
} removeInput;

// An RTE::Exception counts as a refusal and ends this pass only, including the plane reads still
// to come.
void ReadOnce(bool setLegacyProfile)
{
    try {
        SetApi::LoadBufferLibFile reader(InputPath(), setLegacyProfile, true);
        if (!reader.isValid())
            return;
        if (const std::unique_ptr<DataObjects::Variant> object = reader.load({{"Option", QStringLiteral("on")}}))
            LookAtObject(*object);
        if (const std::unique_ptr<DataObjects::ImageVariant> plane = reader.loadPlane(0, 0, true))
            LookAtImage(*plane);
        const DataObjects::BufferStructureInformation& structure = reader.bufferStructureInformation();
        // With 3 frames of 2 planes this reads frame 2, plane 1. The sizeZ test keeps the plane
        // index from dropping below 0.
        if (structure.frameCount > 1 && structure.sizeZ > 0)
            if (const std::unique_ptr<DataObjects::ImageVariant> plane =
                    reader.loadPlane(structure.frameCount - 1, structure.sizeZ - 1, false))
                LookAtImage(*plane);
    } catch (const RTE::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QFile file(InputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return 0;
    // Closing flushes what QFile still buffers, so the reader, which opens the file by its path,
    // finds the whole input.
    file.close();
    ReadOnce(false);
    ReadOnce(true);
    return 0;
}
