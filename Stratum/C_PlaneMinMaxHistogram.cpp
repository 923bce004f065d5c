/*
 * Gathers the value range of planes and vector frames, and below 100 percent also a histogram from
 * which outliers are cut off. The frame-level Process calls resolve planes and masks and pass them
 * to the plane overload, while vector frames are walked directly. Each call first widens the
 * running range and count, then fills the bins, because the bin width depends on the range. Finish
 * turns this shared state into the result bounds, and the getters raise until it has run.
 */
#include "Stratum/C_PlaneMinMaxHistogram.h"

#include "Keel/Exception.h"
#include "Stratum/C_CompatibleVectorPlaneAccess.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace BufferApi {

namespace {

constexpr double largest = std::numeric_limits<double>::max();
constexpr unsigned lastBin = C_PlaneMinMaxHistogram::BinCount - 1;

// The count of W x H elements, kept to the 32 bits of the counter.
std::uint32_t Elements(const I_PlaneBase& plane, unsigned factor = 1)
{
    return std::uint32_t(std::uint64_t(plane.GetWidth()) * plane.GetHeight() * factor);
}

} // namespace

// NaN is tested first because std::clamp would let it through. The range starts inverted, largest
// as minimum and -largest as maximum, so that the first ordinary value replaces both.
C_PlaneMinMaxHistogram::C_PlaneMinMaxHistogram(double percent)
    : m_percent(std::isnan(percent) ? 100.0 : std::clamp(percent, 0.1, 100.0))
    , m_minimum(largest)
    , m_maximum(-largest)
    , m_resultMinimum(largest)
    , m_resultMaximum(-largest)
{
}

C_PlaneMinMaxHistogram::C_PlaneMinMaxHistogram(const C_PlaneMinMaxHistogram& other)
    : m_percent(other.m_percent)
    , m_useMask(other.m_useMask)
    , m_vectorComponent(other.m_vectorComponent)
    , m_count(other.m_count)
    , m_minimum(other.m_minimum)
    , m_maximum(other.m_maximum)
    , m_binWidth(other.m_binWidth)
    , m_resultMinimum(other.m_resultMinimum)
    , m_resultMaximum(other.m_resultMaximum)
    , m_finished(other.m_finished)
{
    // The bins are copied, not shared, so original and copy can be fed independently afterwards.
    if (other.m_bins) {
        m_bins.reset(new std::uint32_t[BinCount]);
        std::memcpy(m_bins.get(), other.m_bins.get(), BinCount * sizeof(std::uint32_t));
    }
}

C_PlaneMinMaxHistogram& C_PlaneMinMaxHistogram::operator=(const C_PlaneMinMaxHistogram& other)
{
    if (this != &other) {
        // The only allocation happens in this temporary. If it throws, the target is still
        // unchanged; after the swap the temporary frees the old bins.
        C_PlaneMinMaxHistogram copy(other);
        std::swap(m_bins, copy.m_bins);
        m_percent = other.m_percent;
        m_useMask = other.m_useMask;
        m_vectorComponent = other.m_vectorComponent;
        m_count = other.m_count;
        m_minimum = other.m_minimum;
        m_maximum = other.m_maximum;
        m_binWidth = other.m_binWidth;
        m_resultMinimum = other.m_resultMinimum;
        m_resultMaximum = other.m_resultMaximum;
        m_finished = other.m_finished;
    }
    return *this;
}

C_PlaneMinMaxHistogram::~C_PlaneMinMaxHistogram() = default;

// Needs the range in m_minimum and m_maximum, since the bin width is derived from it. Once bins
// exist the call does nothing, so the width stays as first set until Finish drops them.
void C_PlaneMinMaxHistogram::PrepareHistoArray(bool integral)
{
    if (m_bins)
        return;
    double width = (m_maximum - m_minimum) / BinCount;
    // A plane with one constant value has width 0, which BinOf would divide by. The negated
    // comparison sends NaN to the floor value as well.
    if (!(width >= 1e-9))
        width = 1e-9;
    // For byte data the range 0 to 255 would give 255 / 65536, about 0.004. Raised to 1.0, each
    // byte value is its own bin number.
    if (integral && width < 1.0)
        width = 1.0;
    m_binWidth = width;
    // The non-throwing new lets a failed allocation be reported as RTE::Exception like the other
    // errors here.
    m_bins.reset(new (std::nothrow) std::uint32_t[BinCount]);
    if (!m_bins)
        RTE_THROW(RTE::Exception, QStringLiteral("Out of memory in histogram calculation."));
    std::fill_n(m_bins.get(), BinCount, 0u);
}

unsigned C_PlaneMinMaxHistogram::BinOf(double value, unsigned overflowBin) const
{
    const double quotient = (value - m_minimum) / m_binWidth;
    // NaN and infinite quotients have no usable integer form, so they are put into bin 0 before
    // the conversion.
    if (!std::isfinite(quotient))
        return 0;
    const int bin = TruncateToInt(quotient);
    if (bin < 0)
        return overflowBin;
    // The maximum itself lands one past the end. With a range of 100 to 1124 the width is 1024 /
    // 65536 = 0.015625: value 101 goes to bin 64, but 1124 gives 65536 and is capped to 65535.
    return std::min(unsigned(bin), lastBin);
}

// Only ever widens the range, so results accumulate over several planes.
void C_PlaneMinMaxHistogram::TakeRange(double low, double high)
{
    m_minimum = std::min(m_minimum, low);
    m_maximum = std::max(m_maximum, high);
}

// A null result makes Process take every position. That is the case when mask use is off and when
// the frame has no mask component.
I_PlaneBase* C_PlaneMinMaxHistogram::MaskOf(I_Frame* frame, unsigned z) const
{
    if (!m_useMask)
        return nullptr;
    const int mask = frame->GetComponentIndex(I_Frame::COMPONENT_MASK);
    return mask < 0 ? nullptr : frame->GetPlane(mask, z);
}

// Reads the 16-bit elements straight from memory instead of through a virtual call per element.
// Only the mask is asked position by position.
void C_PlaneMinMaxHistogram::ProcessWords(I_PlaneBase& plane, I_PlaneBase* mask)
{
    const unsigned width = plane.GetWidth();
    const unsigned height = plane.GetHeight();
    const auto* data = static_cast<const unsigned short*>(plane.GetData());
    const std::size_t elements = std::size_t(width) * height;
    unsigned short low = 65535;
    unsigned short high = 0;

    // At 100 percent the bounds are the plain minimum and maximum, so no counts or bins are
    // needed.
    if (m_percent >= 100.0) {
        if (!mask) {
            for (std::size_t i = 0; i < elements; ++i) {
                low = std::min(low, data[i]);
                high = std::max(high, data[i]);
            }
            m_count += Elements(plane);
        } else {
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    if (mask->GetValueAsInt(x, y) != 0) {
                        const unsigned short value = data[std::size_t(y) * width + x];
                        low = std::min(low, value);
                        high = std::max(high, value);
                        ++m_count;
                    }
        }
        TakeRange(low, high);
        return;
    }

    // Below 100 percent the values are counted once per 16-bit value; the range and the
    // bins follow from those counts exactly as from the values themselves.
    std::vector<std::uint32_t> counts(65536, 0u);
    if (!mask) {
        for (std::size_t i = 0; i < elements; ++i)
            ++counts[data[i]];
        m_count += Elements(plane);
    } else {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                if (mask->GetValueAsInt(x, y) != 0) {
                    ++counts[data[std::size_t(y) * width + x]];
                    ++m_count;
                }
    }
    unsigned first = 0;
    while (first < 65536 && counts[first] == 0)
        ++first;
    unsigned last = 65535;
    while (last > first && counts[last] == 0)
        --last;
    // When nothing was counted, first has run up to 65536, which would become 0 as unsigned short.
    // The test prevents that cast, and the filling loop below does not run.
    if (first < 65536) {
        low = static_cast<unsigned short>(first);
        high = static_cast<unsigned short>(last);
    }
    TakeRange(low, high);
    PrepareHistoArray(false);
    // BinOf runs once per distinct value and adds its whole count, however many elements the plane
    // has.
    for (unsigned value = first; value < 65536 && value <= last; ++value)
        if (counts[value] != 0)
            m_bins[BinOf(value, lastBin)] += counts[value];
}

void C_PlaneMinMaxHistogram::Process(I_PlaneBase* plane, I_PlaneBase* mask)
{
    if (!plane)
        return;
    const E_DataType type = plane->GetDataType();
    if (type == DT_WORD) {
        ProcessWords(*plane, mask);
        return;
    }
    const unsigned width = plane->GetWidth();
    const unsigned height = plane->GetHeight();
    if (type == DT_RGB) {
        m_count += Elements(*plane, 3);
        // The range is set to the full byte range without looking at the data, so the colour bytes
        // need to be read only when bins are wanted.
        m_minimum = 0.0;
        m_maximum = 255.0;
        if (m_percent >= 100.0)
            return;
        PrepareHistoArray(true);
        const auto* quads = static_cast<const RgbQuad*>(plane->GetData());
        const std::size_t elements = std::size_t(width) * height;
        for (std::size_t i = 0; i < elements; ++i) {
            ++m_bins[quads[i].rgbBlue];
            ++m_bins[quads[i].rgbGreen];
            ++m_bins[quads[i].rgbRed];
        }
        return;
    }

    // Shared by both passes below, so that the elements put into bins are the same ones that were
    // counted.
    auto taken = [mask](unsigned x, unsigned y) { return !mask || mask->GetValueAsInt(x, y) != 0; };
    double low = largest;
    double high = -largest;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            if (!taken(x, y))
                continue;
            const double value = plane->GetValueUnchecked(x, y);
            ++m_count;
            // NaN fails both comparisons: it is counted but never moves the range, and BinOf later
            // puts it into bin 0.
            if (value < low)
                low = value;
            if (value > high)
                high = value;
        }
    if (m_count == 0) {
        low = 0.0;
        high = 0.0;
    }
    TakeRange(low, high);
    if (m_percent >= 100.0)
        return;
    // The second pass is needed because the bin width is known only after the whole plane has been
    // searched for its range.
    PrepareHistoArray(false);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            if (taken(x, y))
                ++m_bins[BinOf(plane->GetValueUnchecked(x, y), lastBin)];
}

void C_PlaneMinMaxHistogram::Process(I_Frame* frame, const std::string& componentName)
{
    if (!frame)
        return;
    const int component = frame->GetComponentIndex(componentName);
    if (component < 0)
        return;
    // Each z plane is paired with the mask plane of the same z, and all of them add to one common
    // range and count.
    for (unsigned z = 0; z < frame->GetSizeZ(); ++z)
        Process(frame->GetPlane(component, z), MaskOf(frame, z));
}

void C_PlaneMinMaxHistogram::Process(I_FrameImage* frame, unsigned z)
{
    if (!frame)
        return;
    Process(frame->GetImagePlane(z), MaskOf(frame, z));
}

void C_PlaneMinMaxHistogram::Process(I_FrameVector* frame, unsigned z)
{
    if (!frame || z >= frame->GetSizeZ())
        return;
    const C_CompatibleVectorPlaneAccess access(frame, z);
    const unsigned width = frame->GetSizeX();
    const unsigned height = frame->GetSizeY();
    // Calls take(value) for every position that holds a vector (and is valid, with mask use).
    auto walk = [&](auto&& take) {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                if (m_useMask && !access.Mask_GetPixel(int(x), int(y)))
                    continue;
                float u = 0.0f;
                float v = 0.0f;
                float w = 0.0f;
                if (access.GetVector3D(x, y, u, v, w, VA_NoVector) == VA_NoVector)
                    continue;
                switch (m_vectorComponent) {
                case VectorComponent_U:
                    take(double(u));
                    break;
                case VectorComponent_V:
                    take(double(v));
                    break;
                case VectorComponent_W:
                    take(double(w));
                    break;
                case VectorComponent_Length:
                    take(double(std::sqrt(u * u + v * v + w * w)));
                    break;
                // An unknown component setting still counts the vector, with value 0.
                default:
                    take(0.0);
                    break;
                }
            }
    };
    walk([this](double value) {
        ++m_count;
        if (value < m_minimum)
            m_minimum = value;
        if (value > m_maximum)
            m_maximum = value;
    });
    if (m_percent >= 100.0)
        return;
    PrepareHistoArray(false);
    // Unlike for planes, a value beyond the int range goes to bin 0 here.
    walk([this](double value) { ++m_bins[BinOf(value, 0)]; });
}

// Turns the collected state into the bounds: cut off outliers, widen an empty range, then apply
// the mode. The order matters because the mode works on the bounds already cut and widened.
void C_PlaneMinMaxHistogram::Finish(CMMode_t mode)
{
    m_finished = true;
    // Without values both bounds are 0 in every mode, and the widening below is skipped.
    if (m_count == 0) {
        m_minimum = m_maximum = m_resultMinimum = m_resultMaximum = 0.0;
        return;
    }
    if (m_percent < 100.0 && m_bins) {
        // The number of values that may be cut off on each side. For 1000 values at 98 percent it
        // is 20: if the top bin holds 15 and the next one 10, the sums are 15 and then 25, so the
        // scan stops at the second bin and its lower edge becomes the upper bound.
        const double allowed = (100.0 - m_percent) * m_count / 100.0;
        unsigned i = lastBin;
        std::uint64_t sum = m_bins[i];
        while (sum <= allowed && i > 0)
            sum += m_bins[--i];
        m_resultMaximum = i * m_binWidth + m_minimum;
        unsigned j = 0;
        sum = m_bins[j];
        while (sum <= allowed && j < lastBin)
            sum += m_bins[++j];
        m_resultMinimum = j * m_binWidth + m_minimum;
    } else {
        m_resultMinimum = m_minimum;
        m_resultMaximum = m_maximum;
    }
    // Keeps the range from being empty. A plane holding only 5 yields 5 to 6, then 0 to 6 with
    // CMMode_ZeroMin or -6 to 6 with CMMode_MirroredMin.
    if (m_resultMinimum == m_resultMaximum)
        m_resultMaximum = m_resultMinimum + 1.0;
    if (mode == CMMode_ZeroMin)
        m_resultMinimum = 0.0;
    else if (mode == CMMode_MirroredMin)
        m_resultMinimum = -std::max(std::fabs(m_resultMaximum), std::fabs(m_resultMinimum));
    // The counts are gone after this, so a second Finish would report the plain range without
    // cutting outliers.
    m_bins.reset();
}

double C_PlaneMinMaxHistogram::GetMin() const
{
    if (!m_finished)
        RTE_THROW(RTE::Exception, QStringLiteral("Finish() not called"));
    return m_resultMinimum;
}

double C_PlaneMinMaxHistogram::GetMax() const
{
    if (!m_finished)
        RTE_THROW(RTE::Exception, QStringLiteral("Finish() not called"));
    return m_resultMaximum;
}

// Counts values, not positions: an RGB plane adds three per pixel.
std::uint32_t C_PlaneMinMaxHistogram::GetCount() const
{
    if (!m_finished)
        RTE_THROW(RTE::Exception, QStringLiteral("Finish() not called"));
    return m_count;
}

} // namespace BufferApi
