// Load and unload steps of the data-object library; linked last so that every
// constant of the library exists before these run.
#include "Tessera/AddOffset.h"
#include "Tessera/ArrowedRangeShape.h"
#include "Tessera/AxisShape.h"
#include "Tessera/BackgroundSubtraction.h"
#include "Tessera/Binner.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/EllipseShape.h"
#include "Tessera/FrameDecoders/FrameDecoders.h"
#include "Tessera/FrameDecoders/Mono10p.h"
#include "Tessera/FrameDecoders/Mono10pmsb.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Mono12packed.h"
#include "Tessera/FrameDecoders/Mono12pmsb.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Tessera/FrameTransformers.h"
#include "Tessera/HorizontalMirror.h"
#include "Tessera/I_ParticleShape.h"
#include "Tessera/LineShape.h"
#include "Tessera/MarkDefinitionShape.h"
#include "Tessera/MetaTypeRegistrar.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/PointShape.h"
#include "Tessera/PolygonShape.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/RangeShape.h"
#include "Tessera/RecordedImage.h"
#include "Tessera/RectangleShape.h"
#include "Tessera/Rotate180.h"
#include "Tessera/RotateCcw90.h"
#include "Tessera/RotateCcw90VMirror.h"
#include "Tessera/RotateCw90.h"
#include "Tessera/RotateCw90VMirror.h"
#include "Tessera/ScmosBlinkerCorrection.h"
#include "Tessera/ScmosDarkImageSubtraction.h"
#include "Tessera/ShapeFactory.h"
#include "Tessera/TextShape.h"
#include "Tessera/TrackFilter.h"
#include "Tessera/TwoPointShape.h"
#include "Tessera/TypeIds.h"
#include "Tessera/VerticalMirror.h"
#include "Tessera/WhiteImageCorrection.h"
#include "Tessera/XYPlotList.h"

#include "Keel/OperatingSystem/SystemInfo.h"
#include "Stratum/I_Buffer.h"

#include <QMetaType>

#include <exception>
#include <iostream>
#include <memory>

// Particle shapes come from the host application; the registry starts empty.
std::map<unsigned short, DataObjects::I_ParticleShape::Creator> DataObjects::I_ParticleShape::registry;

namespace {

// A step that throws ends the process in static initialisation, where nobody can catch it:
// the step names its failure on standard error first.
template <class Step>
void RunLoadStep(const char* name, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        std::cerr << "Loading the data-object library failed at " << name << ": " << error.what() << std::endl;
        throw;
    }
}

template <class Decoder>
void RegisterDecoder()
{
    DataObjects::FrameDecoder::frameDecoders().registerDecoder<Decoder>();
}

template <class Transformer>
void RegisterTransformer()
{
    DataObjects::frameTransformers().registerTransformer<Transformer>();
}

template <class Shape>
void RegisterShape()
{
    DataObjects::ShapeFactory::instance().registerCreator(Shape::GetStaticTypeId(), &Shape::Create);
}

// The load steps in their fixed order. The particle-shape registry, the track-filter labels
// and the particle scalar map are the statics defined around this object.
struct TesseraStartup
{
    TesseraStartup()
    {
        using namespace DataObjects;
        RunLoadStep("transformer add-offset", RegisterTransformer<AddOffset>);
        RunLoadStep("shape ArrowedRange", RegisterShape<ArrowedRangeShape>);
        RunLoadStep("shape AxisShape", RegisterShape<AxisShape>);
        RunLoadStep("transformer background-subtraction", RegisterTransformer<BackgroundSubtraction>);
        RunLoadStep("transformer binning", RegisterTransformer<Binner>);
        RunLoadStep("transformer dark-image-subtraction", RegisterTransformer<DarkImageSubtraction>);
        RunLoadStep("shape Ellipse", RegisterShape<EllipseShape>);
        RunLoadStep("decoder mono-10p", RegisterDecoder<FrameDecoder::Mono10p>);
        RunLoadStep("decoder mono-10pmsb", RegisterDecoder<FrameDecoder::Mono10pmsb>);
        RunLoadStep("decoder mono-12p", RegisterDecoder<FrameDecoder::Mono12p>);
        RunLoadStep("decoder mono-12packed", RegisterDecoder<FrameDecoder::Mono12packed>);
        RunLoadStep("decoder mono-12pmsb", RegisterDecoder<FrameDecoder::Mono12pmsb>);
        RunLoadStep("decoder raw-16-bit", RegisterDecoder<FrameDecoder::Raw16>);
        RunLoadStep("decoder raw-8-bit", RegisterDecoder<FrameDecoder::Raw8>);
        RunLoadStep("transformer horinzontal-mirror", RegisterTransformer<HorizontalMirror>);
        RunLoadStep("meta-type of constant buffer pointers",
                    [] { qRegisterMetaType<std::shared_ptr<const BufferApi::I_Buffer>>(); });
        RunLoadStep("shape Line", RegisterShape<LineShape>);
        RunLoadStep("shape MarkDefinition", RegisterShape<MarkDefinitionShape>);
        RunLoadStep("meta-types of the data objects", [] { const Private::MetaTypeRegistrar registrar; });
        RunLoadStep("particle memory limit", [] {
            // Half of the physical memory for loaded particle snapshots, set without the manager's lock.
            ParticleFieldMemoryManager::m_maximumMemoryOfSnapshots =
                Private::ParticleMemoryLimitForTotal(RTE::C_SystemInfo::GetInstance().GetMemoryTotal());
        });
        RunLoadStep("shape Point", RegisterShape<PointShape>);
        RunLoadStep("shape Polygon", RegisterShape<PolygonShape>);
        RunLoadStep("meta-type of profile lists",
                    [] { qRegisterMetaType<ProfileDataList>("DataObjects::ProfileDataList"); });
        RunLoadStep("shape Range", RegisterShape<RangeShape>);
        RunLoadStep("meta-type of recorded image pointers", [] { qRegisterMetaType<std::shared_ptr<RecordedImage>>(); });
        RunLoadStep("shape Rectangle", RegisterShape<RectangleShape>);
        RunLoadStep("transformer rotate-180", RegisterTransformer<Rotate180>);
        RunLoadStep("transformer rotate-ccw-90", RegisterTransformer<RotateCcw90>);
        RunLoadStep("transformer rotate-ccw-90-vertical-mirror", RegisterTransformer<RotateCcw90VMirror>);
        RunLoadStep("transformer rotate-cw-90", RegisterTransformer<RotateCw90>);
        RunLoadStep("transformer rotate-cw-90-vertical-mirror", RegisterTransformer<RotateCw90VMirror>);
        // Its default object holds the empty list of groups that an empty blinker collection builds.
        RunLoadStep("transformer image-intensity-correction-2", RegisterTransformer<ScmosBlinkerCorrection>);
        RunLoadStep("transformer intensity-correction-1", RegisterTransformer<ScmosDarkImageSubtraction>);
        RunLoadStep("shape Text", RegisterShape<TextShape>);
        RunLoadStep("shape TwoPointShape", RegisterShape<TwoPointShape>);
        RunLoadStep("transformer vertical-mirror", RegisterTransformer<VerticalMirror>);
        RunLoadStep("transformer white-image-correction", RegisterTransformer<WhiteImageCorrection>);
        RunLoadStep("meta-type of XY plot list pointers", [] { qRegisterMetaType<std::shared_ptr<XYPlotList>>(); });
    }
};

const TesseraStartup startup;

} // namespace

// Track-filter labels, copies of the quantity names as translated at load.
const std::map<DataObjects::TrackFilter::Type, QString> DataObjects::TrackFilter::typeLabels = [] {
    namespace Names = DataObjects::ParticleQuantityNames;
    const QString* const labels[] = {&Names::trackLength,   &Names::positionX,     &Names::positionY,
                                     &Names::positionZ,     &Names::velocityU,     &Names::velocityV,
                                     &Names::velocityW,     &Names::velocityNorm,  &Names::accelerationX,
                                     &Names::accelerationY, &Names::accelerationZ, &Names::accelerationNorm,
                                     &Names::intensity,     &Names::scalarField};
    std::map<DataObjects::TrackFilter::Type, QString> map;
    for (int type = 0; type < 14; ++type)
        map.emplace(static_cast<DataObjects::TrackFilter::Type>(type), *labels[type]);
    return map;
}();

// Scalar names of particles, empty until a reader or the host maps them.
std::map<QString, unsigned int> DataObjects::ParticleWithScalars::scalarMap;

// A copy of the shared type identifier, which this unit holds from its includes before this line.
const QString DataObjects::ProfileDataList::TypeIdentifier = DataObjects::TypeIds::ProfileDataList;
