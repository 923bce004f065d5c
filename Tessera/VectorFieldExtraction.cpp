#include "Tessera/VectorFieldExtraction.h"

#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

namespace DataObjects {

namespace {

// The cut through every plane at one row or column: result position (a, b) comes from the
// volume position source(a, b), with all choices, mask, enabled flag and selected choice (so a
// processing flag arrives as the last choice); a runs along the axis of scale "along", and
// scale Z holds the cut axis at the cut's pixel position.
template <class Source>
VectorField CutAcrossPlanes(const VectorVolume& volume, unsigned int width, unsigned int gridX,
                            const Mv::LinearScale& along, const Mv::LinearScale& cutAxis, unsigned int cutPixel,
                            Source source)
{
    VectorField result(width, volume.GetDepth(), gridX, volume.GetGridZ(), volume.HasVz(), volume.GetChoicesCount());
    const unsigned int choices = volume.GetChoicesCount();
    for (unsigned int b = 0; b < result.GetHeight(); ++b)
        for (unsigned int a = 0; a < result.GetWidth(); ++a) {
            const Math::Point3T<unsigned int> p = source(a, b);
            for (unsigned int c = 0; c < choices; ++c) {
                const auto choice = static_cast<tChoice>(c);
                result.SetVectorAtChoice(a, b, choice, volume.GetVectorAtChoice(p, choice));
            }
            result.SetMaskValid(a, b, volume.IsMaskValid(p));
            result.SetEnabled(a, b, volume.IsEnabled(p));
            result.SetActiveChoice(a, b, volume.GetActiveChoice(p));
        }
    result.SetAttributes(volume.GetAttributes());
    result.SetScaleX(along);
    result.SetScaleY(volume.GetScaleZ());
    result.SetScaleZ(Mv::LinearScale(cutAxis.getFactor(), cutAxis.getScaled(static_cast<double>(cutPixel)),
                                     cutAxis.getUnit(), cutAxis.getDescription()));
    result.SetScaleI(volume.GetScaleI());
    return result;
}

} // namespace

VectorField ExtractXYPlane(const VectorVolume& volume, unsigned int z)
{
    if (z >= volume.GetDepth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("z plane index"));
    VectorField result(volume.getPlane(z));
    result.GetScalarFields().Clear();
    result.SetAttributes(volume.GetAttributes());
    result.GetScaleZ().setOffset(volume.GetScaleZ().getScaled(static_cast<double>(z * volume.GetGridZ())));
    return result;
}

VectorField ExtractXZPlane(const VectorVolume& volume, unsigned int y)
{
    if (y >= volume.GetHeight())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("y plane index"));
    return CutAcrossPlanes(volume, volume.GetWidth(), volume.GetGridX(), volume.GetScaleX(), volume.GetScaleY(),
                           y * volume.GetGridY(),
                           [y](unsigned int a, unsigned int b) { return Math::Point3T<unsigned int>(a, y, b); });
}

VectorField ExtractYZPlane(const VectorVolume& volume, unsigned int x)
{
    if (x >= volume.GetWidth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("x plane index"));
    return CutAcrossPlanes(volume, volume.GetHeight(), volume.GetGridY(), volume.GetScaleY(), volume.GetScaleX(),
                           x * volume.GetGridX(),
                           [x](unsigned int a, unsigned int b) { return Math::Point3T<unsigned int>(x, a, b); });
}

} // namespace DataObjects
