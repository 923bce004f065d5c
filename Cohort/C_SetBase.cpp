/*
 * Gives a set kind its fallback behaviour: data access ends in an exception, while queries and
 * optional settings answer with an empty, zero or false value. Calls with 64-bit indexes are
 * narrowed and passed to the virtual 32-bit form, so one override in a kind serves both. The
 * remaining code builds on isEmpty, getSize and GetAttributes: it derives range units from the
 * elements' attributes, maps between index and time or phase, and joins the device data of the
 * elements into traces. Values found while mapping are kept in two mutable maps, which lets the
 * const methods fill them.
 */
#include "Cohort/C_SetBase.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/IndexNarrowing.h"
#include "Cohort/SetTools.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OptimalTimeUnit.h"
#include "Keel/StringHelpers.h"
#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"
#include "Tessera/AcquisitionTimes.h"
#include "Tessera/DeviceData.h"
#include "Tessera/Trace.h"
#include "Trellis/Unicode.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace SetApi {

namespace {

// Being noreturn, it lets the value-returning methods below end in this call without a return
// statement.
[[noreturn]] void Refuse()
{
    RTE_THROW(RTE::NotImplemented);
}

// Used both as the unit of the phase range and for comparison with the x unit of a device channel.
// That comparison is by exact text, so both uses must get the same spelling.
QString CrankAngleUnit()
{
    return Mv::Unicode::degree + QStringLiteral("CA");
}

// The test for emptiness has to come first, because front() on an empty vector is undefined.
// Attributes that could not be read arrive here without frames and so count as having no time
// series.
bool HasFirstFrameTimeSeries(const DataObjects::GlobalAndFrameAttributes& attributes)
{
    return !attributes.frames.empty() && DataObjects::HasAcqTimeSeries(attributes.frames.front());
}

// A phase text that holds no number (such as "-", or one beyond the range of a double) reads as
// NaN, as an empty one does, instead of ending the caller with a standard-library error.
double PhaseOf(const DataObjects::GlobalAndFrameAttributes& attributes)
{
    try {
        return RTE::toDouble(DataObjects::getAttributeValue(attributes, Attr::acqPhase));
    } catch (const std::logic_error&) {
        // std::invalid_argument and std::out_of_range both derive from std::logic_error, so this
        // one handler covers text without a number and a number out of range.
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

C_SetBase::C_SetBase() = default;
// A copy takes the cached time and phase values along, so it can answer for indexes already looked
// up without reading their attributes again.
C_SetBase::C_SetBase(const C_SetBase& other) = default;
C_SetBase::C_SetBase(C_SetBase&& other) noexcept = default;
C_SetBase& C_SetBase::operator=(const C_SetBase& other) = default;
C_SetBase& C_SetBase::operator=(C_SetBase&& other) noexcept = default;
C_SetBase::~C_SetBase() = default;

QString C_SetBase::GetTypeIdentifier() const
{
    return QString();
}

void C_SetBase::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    Refuse();
}

void C_SetBase::AppendBuffer(const BufferApi::I_Buffer*)
{
    Refuse();
}

std::unique_ptr<BufferApi::I_Buffer> C_SetBase::LoadBuffer(unsigned int) const
{
    Refuse();
}

void C_SetBase::store(const DataObjects::Variant& object, std::uint64_t index)
{
    // The narrowed type selects the 32-bit overload. Passing the 64-bit index on unchanged would
    // call this same function again without end; load and loadPlane depend on this too.
    store(object, Private::NarrowIndex(index));
}

void C_SetBase::store(const DataObjects::Variant&, unsigned int)
{
    Refuse();
}

void C_SetBase::append(const DataObjects::Variant&)
{
    Refuse();
}

std::unique_ptr<DataObjects::Variant> C_SetBase::load(std::uint64_t index) const
{
    return load(Private::NarrowIndex(index));
}

std::unique_ptr<DataObjects::Variant> C_SetBase::load(unsigned int) const
{
    Refuse();
}

std::unique_ptr<DataObjects::ImageVariant> C_SetBase::loadPlane(std::uint64_t index, std::uint64_t frame,
                                                                std::uint64_t plane) const
{
    // Each of the three numbers is narrowed, so one of them beyond 32 bits is enough to end the
    // call before the virtual form runs.
    return loadPlane(Private::NarrowIndex(index), Private::NarrowIndex(frame), Private::NarrowIndex(plane));
}

std::unique_ptr<DataObjects::ImageVariant> C_SetBase::loadPlane(unsigned int, unsigned int, unsigned int) const
{
    Refuse();
}

DataObjects::BufferStructureInformation C_SetBase::GetBufferStructureInformation(unsigned int) const
{
    Refuse();
}

DataObjects::BufferStructureInformation C_SetBase::getBufferStructureInformation(std::uint64_t index) const
{
    // The two forms differ in the case of their first letter, not just in the parameter type. A
    // kind overrides the capitalised one, and this one follows.
    return GetBufferStructureInformation(Private::NarrowIndex(index));
}

DataObjects::GlobalAndFrameAttributes C_SetBase::GetAttributes(unsigned int) const
{
    Refuse();
}

DataObjects::GlobalAndFrameAttributes C_SetBase::getAttributes(std::uint64_t index) const
{
    return GetAttributes(Private::NarrowIndex(index));
}

// Independent of getSize: a kind that overrides only getSize would still be taken as empty by
// getRangeUnits, mapToIndex and hasDevDataTraces, which ask here first.
bool C_SetBase::isEmpty() const
{
    return true;
}

unsigned int C_SetBase::getSize() const
{
    return 0;
}

// The three references keep what the caller put in them, so a caller that reads them afterwards
// must have set them beforehand.
void C_SetBase::GetInfo(unsigned int&, unsigned int&, unsigned int&) const {}

void C_SetBase::SetSourceMapping(unsigned int, unsigned int, unsigned int) {}

void C_SetBase::SetSourceName(const QString&) {}

QString C_SetBase::GetSourceSet() const
{
    return QString();
}

unsigned int C_SetBase::GetSourceIndex(unsigned int) const
{
    return 0;
}

std::uint64_t C_SetBase::getSourceIndex(std::uint64_t index) const
{
    return GetSourceIndex(Private::NarrowIndex(index));
}

I_Set::E_SetType C_SetBase::GetSetType() const
{
    return SET_TYPE_NONE;
}

void C_SetBase::updateSize() {}

bool C_SetBase::WriteSetFile()
{
    return false;
}

bool C_SetBase::IsVirtualDataSet() const
{
    return false;
}

bool C_SetBase::SetPackTypeWord(BufferApi::BufferPackType_t)
{
    return false;
}

bool C_SetBase::SetPackTypeFloat(BufferApi::BufferPackType_t)
{
    return false;
}

bool C_SetBase::EnablePlaneWiseIM7StorageForWord()
{
    return false;
}

bool C_SetBase::EnablePlaneWiseIM7StorageForFloat()
{
    return false;
}

bool C_SetBase::supportsRemoveItem() const
{
    return false;
}

// Does nothing instead of refusing, so a caller has to ask supportsRemoveItem to learn whether a
// removal takes effect.
void C_SetBase::removeItem(unsigned int) {}

void C_SetBase::removeItemRange(unsigned int, unsigned int) {}

std::shared_ptr<RTE::Parameter::C_Tree> C_SetBase::GetParameterTree()
{
    return nullptr;
}

bool C_SetBase::hasTraces() const
{
    return false;
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> C_SetBase::loadTraces() const
{
    // Throws instead of returning an empty list, so hasTraces is to be asked first, and a kind
    // that overrides one of the two needs the other as well.
    RTE_THROW(RTE::Exception, QStringLiteral("Set has no analog data trace."));
}

QString C_SetBase::GetBufferTitle(unsigned int) const
{
    return QString();
}

bool C_SetBase::HasExternalDataFiles() const
{
    return false;
}

std::vector<QFileInfo> C_SetBase::GetExternalDataFiles() const
{
    return {};
}

std::vector<RangeUnits> C_SetBase::getRangeUnits() const
{
    std::vector<RangeUnits> list;
    if (isEmpty())
        return list;
    const unsigned int size = getSize();
    DataObjects::GlobalAndFrameAttributes attributes = GetAttributesNoThrow(0);
    if (HasFirstFrameTimeSeries(attributes)) {
        // With times 0, 0 and 0.002 the loop below reads elements 1 and 2 and stops at 0.002. If
        // all times are 0, it reads the whole set and hands 0 to the choice of unit.
        double value = DataObjects::GetAcqTimeSeries(attributes.frames.front());
        // The first element with a non-zero time decides the unit that reads best.
        for (unsigned int i = 1; value == 0.0 && i < size; ++i) {
            // An element that cannot be read comes back without frames and leaves value at 0, so
            // the search moves on to the next one.
            attributes = GetAttributesNoThrow(i);
            if (!attributes.frames.empty())
                value = DataObjects::GetAcqTimeSeries(attributes.frames.front());
        }
        RangeUnits time(RangeUnitsIds::Time, QStringLiteral("Time"), RTE::TimeUnits::Second,
                        RTE::TimeUnits::Second);
        time.setDefaultUnitId(RTE::GetOptimalUnitIdForTime(value, RTE::TimeUnits::Microsecond));
        const RTE::Units* units = RTE::UnitsRegistry::getInstance().findType(RTE::TimeUnits::TypeIdentifier);
        // The loop below dereferences the pointer, so a time type that is not registered has to
        // end the call here.
        if (!units)
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Units not found."));
        // Second was already given to the constructor, so the loop skips it and adds the other
        // time units as targets.
        for (const RTE::Unit& unit : *units) {
            if (unit.id != RTE::TimeUnits::Second)
                time.AppendTargetUnit(unit);
        }
        list.push_back(time);
    }
    if (DataObjects::containsAttribute(attributes, Attr::acqPhase))
        list.emplace_back(RangeUnitsIds::Phase, QStringLiteral("Phase"), CrankAngleUnit(), CrankAngleUnit());
    return list;
}

double C_SetBase::mapToValue(unsigned int index, const RangeUnits& units) const
{
    // Clamping precedes the cache lookup, so indexes past the end share the entry of the last
    // element: with 5 elements, index 9 is looked up and stored as 4.
    if (index >= getSize())
        index = getSize() - 1;
    if (units.GetTypeIdentifier() == RangeUnitsIds::Time) {
        if (const auto cached = m_timeValues.find(index); cached != m_timeValues.end())
            return cached->second;
        const DataObjects::GlobalAndFrameAttributes attributes = GetAttributesNoThrow(index);
        if (HasFirstFrameTimeSeries(attributes)) {
            const double value = DataObjects::GetAcqTimeSeries(attributes.frames.front());
            // Only a value that was found is kept. An element without a time series, or one whose
            // attributes could not be read, is read again on the next call.
            m_timeValues[index] = value;
            return value;
        }
    }
    if (units.GetTypeIdentifier() == RangeUnitsIds::Phase) {
        if (const auto cached = m_phaseValues.find(index); cached != m_phaseValues.end())
            return cached->second;
        const DataObjects::GlobalAndFrameAttributes attributes = GetAttributesNoThrow(index);
        if (DataObjects::containsAttribute(attributes, Attr::acqPhase)) {
            // A phase text without a number gives NaN, which is cached like a number, so such an
            // element is not read again for its phase.
            const double value = PhaseOf(attributes);
            m_phaseValues[index] = value;
            return value;
        }
    }
    // Reached for units that are neither time nor phase, and for elements that lack the requested
    // attribute.
    return std::numeric_limits<double>::quiet_NaN();
}

// Element 0 alone decides whether there are times or phases to search, which is why an empty set
// is refused. If it lacks them, or the units are of another kind, the result is 0, which a caller
// cannot tell from a match at element 0.
unsigned int C_SetBase::mapToIndex(double value, const RangeUnits& units) const
{
    if (isEmpty())
        RTE_THROW(RTE::VerificationFailed);
    unsigned int index = 0;
    if (units.GetTypeIdentifier() == RangeUnitsIds::Time && HasFirstFrameTimeSeries(GetAttributesNoThrow(0)))
        index = getIndexForAcqTimeSeriesValue(*this, value);
    if (units.GetTypeIdentifier() == RangeUnitsIds::Phase
        && DataObjects::containsAttribute(GetAttributesNoThrow(0), Attr::acqPhase))
        index = getIndexForAcqPhaseValue(*this, value);
    return index;
}

// Returns false without writing to the output argument, so the result must be checked before the
// value is used.
bool C_SetBase::GetParameter(const std::string&, int&) const
{
    return false;
}

bool C_SetBase::GetParameter(const std::string&, QString&) const
{
    return false;
}

bool C_SetBase::SetParameter(const std::string&, int)
{
    return false;
}

bool C_SetBase::SetParameter(const std::string&, const QString&)
{
    return false;
}

bool C_SetBase::HasParameter(const std::string&) const
{
    return false;
}

void C_SetBase::AddStringParameter(const std::string&) {}

void C_SetBase::AddIntParameter(const std::string&) {}

bool C_SetBase::hasDevDataTraces() const
{
    if (isEmpty())
        return false;
    // The handler spans the decoding of the device data as well as the reading, which
    // GetAttributesNoThrow would not cover. Any failure in either counts as having no traces.
    try {
        const DataObjects::GlobalAndFrameAttributes attributes = GetAttributes(0);
        return !DataObjects::DeviceData(attributes.global).withMeasuredValues().empty();
    } catch (...) {
        return false;
    }
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> C_SetBase::loadTracesFromDevData(bool averaged) const
{
    std::vector<std::shared_ptr<DataObjects::I_Trace>> result;
    // Holds the same objects as result, but under their concrete type, which the loop needs in
    // order to append points and set scales.
    std::vector<std::shared_ptr<DataObjects::Trace>> traces;
    const unsigned int size = getSize();
    const QString crankAngle = CrankAngleUnit();
    const QString milliseconds = QStringLiteral("ms");
    for (unsigned int i = 0; i < size; ++i) {
        // The throwing form is used here, so one unreadable element ends the whole call instead of
        // leaving a hole in the traces.
        const DataObjects::GlobalAndFrameAttributes attributes = GetAttributes(i);
        const std::vector<RTE::DeviceDataT<double>> channels =
            DataObjects::DeviceData(attributes.global).withMeasuredValues();
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const RTE::DeviceDataT<double>& channel = channels[k];
            // As k climbs from 0 and a trace is added on reaching the end, k cannot pass
            // traces.size(). If element 0 has 2 channels and element 1 has 3, the third trace is
            // created at element 1, named after that channel.
            if (k == traces.size()) {
                traces.push_back(std::make_shared<DataObjects::Trace>(channel.getAlias()));
                result.push_back(traces.back());
            }
            DataObjects::Trace& trace = *traces[k];
            // Taken by value because unit and description may be changed below; the y scale is
            // only read.
            Mv::LinearScale x = channel.getScaleX();
            const Mv::LinearScale& y = channel.getScaleI();
            // Stays empty when the element has no phase or time to offer; its points are then
            // numbered on from those already in the trace.
            std::optional<double> start;
            if (x.getUnit() == crankAngle) {
                if (DataObjects::containsAttribute(attributes, Attr::acqPhase))
                    start = PhaseOf(attributes);
            } else {
                // A channel whose x axis is not in crank angle takes its start from the first
                // frame, so an element without frames ends the call.
                if (attributes.frames.empty())
                    throw std::out_of_range("invalid vector subscript");
                if (DataObjects::HasAcqTimeSeries(attributes.frames.front())) {
                    start = DataObjects::GetAcqTimeSeries(attributes.frames.front());
                    if (x.getUnit() == milliseconds)
                        *start *= 0.001;
                    else
                        x.setUnit(RTE::TimeUnits::Microsecond);
                    x.setDescription(RTE::TimeUnits::TypeIdentifier);
                }
            }
            trace.setXScaleProperties(x.getUnit(), x.getDescription());
            trace.setYScaleProperties(y.getUnit(), y.getDescription());
            // Read before appending, since the trace grows in the loop below. With 100 points
            // present and no start, the next samples go to 100, 101, 102.
            const double count = static_cast<double>(trace.size());
            if (averaged) {
                // The average is put through the y scale here, whereas the samples from
                // getTraceDataScaled are appended as they come.
                trace.append(start.value_or(count), y.getScaled(channel.getAverage()));
                continue;
            }
            const double step = x.getFactor() * (x.getUnit() == milliseconds ? 0.001 : 1.0);
            const std::vector<double> samples = channel.getTraceDataScaled();
            for (std::size_t j = 0; j < samples.size(); ++j) {
                const double position = static_cast<double>(j);
                // The optional is tested for presence, not value, so a start of 0 counts. With
                // start 100 and step 2 the samples lie at 100, 102 and 104.
                trace.append(start ? position * step + *start : count + position, samples[j]);
            }
        }
    }
    return result;
}

// The signal belongs to the one factory instance rather than to this set, so the path is what
// tells receivers which set has changed.
void C_SetBase::notifyDataOrSizeChanged()
{
    Q_EMIT C_SetFactory::Instance().SetDataOrSizeChanged(GetPath());
}

void C_SetBase::notifyStoreBuffer(unsigned int index)
{
    C_SetFactory::Instance().NotifyOnStoredNewData(GetPath(), static_cast<int>(index));
}

// Only RTE::Exception becomes empty attributes; exceptions of other types still reach the caller.
// The empty result has no frames, which callers read as an element without a time series.
DataObjects::GlobalAndFrameAttributes C_SetBase::GetAttributesNoThrow(unsigned int index) const
{
    try {
        return GetAttributes(index);
    } catch (const RTE::Exception&) {
        return {};
    }
}

} // namespace SetApi
