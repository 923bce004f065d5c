#include "Tessera/VectorFieldExtraction.h"

#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

namespace DataObjects {

namespace {

// The axis scale with its value at the cut's pixel position as offset.
Mv::LinearScale ScaleAtCut(const Mv::LinearScale& axis, unsigned int index, unsigned int grid)
{
    return Mv::LinearScale(axis.getFactor(), axis.getScaled(static_cast<double>(index * grid)), axis.getUnit(),
                           axis.getDescription());
}

// Fills every position (a, b) of the result from the volume position source(a, b): all
// choices, mask, enabled flag and selected choice, so a processing flag arrives as the
// last choice.
template <class Source>
void FillFromVolume(VectorField& result, const VectorVolume& volume, Source source)
{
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
    VectorField result(volume.GetWidth(), volume.GetDepth(), volume.GetGridX(), volume.GetGridZ(), volume.HasVz(),
                       volume.GetChoicesCount());
    FillFromVolume(result, volume,
                   [y](unsigned int a, unsigned int b) { return Math::Point3T<unsigned int>(a, y, b); });
    result.SetAttributes(volume.GetAttributes());
    result.SetScaleX(volume.GetScaleX());
    result.SetScaleY(volume.GetScaleZ());
    result.SetScaleZ(ScaleAtCut(volume.GetScaleY(), y, volume.GetGridY()));
    result.SetScaleI(volume.GetScaleI());
    return result;
}

VectorField ExtractYZPlane(const VectorVolume& volume, unsigned int x)
{
    if (x >= volume.GetWidth())
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("x plane index"));
    VectorField result(volume.GetHeight(), volume.GetDepth(), volume.GetGridY(), volume.GetGridZ(), volume.HasVz(),
                       volume.GetChoicesCount());
    FillFromVolume(result, volume,
                   [x](unsigned int a, unsigned int b) { return Math::Point3T<unsigned int>(x, a, b); });
    result.SetAttributes(volume.GetAttributes());
    result.SetScaleX(volume.GetScaleY());
    result.SetScaleY(volume.GetScaleZ());
    result.SetScaleZ(ScaleAtCut(volume.GetScaleX(), x, volume.GetGridX()));
    result.SetScaleI(volume.GetScaleI());
    return result;
}

} // namespace DataObjects
