#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace BufferApi {

class I_Frame;
class I_FrameImage;
class I_FrameVector;
class I_PlaneBase;

// Value range of data planes: the number of values taken and a lower and an upper bound.
// Below 100 percent the bounds come from a 65,536-bin histogram so that on each side at most
// (100 - percent) percent of the values lie beyond them. Feed with Process, then Finish,
// then read the results.
class C_PlaneMinMaxHistogram
{
public:
    enum VectorComponent_t : int
    {
        VectorComponent_U = 0,
        VectorComponent_V = 1,
        VectorComponent_W = 2,
        VectorComponent_Length = 3
    };

    enum CMMode_t : int
    {
        CMMode_MinMax = 0,
        // Lower bound 0.
        CMMode_ZeroMin = 1,
        // Lower bound minus the larger magnitude of both bounds.
        CMMode_MirroredMin = 2
    };

    static constexpr unsigned BinCount = 65536;

    // Percentages up to 0.1 act as 0.1, above 100 and NaN as 100.
    explicit C_PlaneMinMaxHistogram(double percent = 100.0);
    C_PlaneMinMaxHistogram(const C_PlaneMinMaxHistogram& other);
    C_PlaneMinMaxHistogram& operator=(const C_PlaneMinMaxHistogram& other);
    virtual ~C_PlaneMinMaxHistogram();

    // Whether the frame-level Process calls take only positions the frame's mask marks valid.
    void SetMaskUsage(bool useMask) { m_useMask = useMask; }
    void SetVectorComponent(VectorComponent_t component) { m_vectorComponent = component; }

    // Every z plane of the named component.
    void Process(I_Frame* frame, const std::string& componentName);
    // Plane z of the "PIXEL" component.
    void Process(I_FrameImage* frame, unsigned z);
    // One value per active vector of plane z (float vector frames).
    void Process(I_FrameVector* frame, unsigned z);
    // The values of the plane where the mask plane, when given, is nonzero.
    void Process(I_PlaneBase* plane, I_PlaneBase* mask);

    void Finish(CMMode_t mode);

    double GetMin() const;
    double GetMax() const;
    std::uint32_t GetCount() const;

private:
    void PrepareHistoArray(bool integral);
    // The bin of a value; a value beyond the int range goes to bin overflowBin.
    unsigned BinOf(double value, unsigned overflowBin) const;
    I_PlaneBase* MaskOf(I_Frame* frame, unsigned z) const;
    void TakeRange(double low, double high);
    void ProcessWords(I_PlaneBase& plane, I_PlaneBase* mask);

    double m_percent;
    bool m_useMask = false;
    VectorComponent_t m_vectorComponent = VectorComponent_Length;
    std::unique_ptr<std::uint32_t[]> m_bins;
    std::uint32_t m_count = 0;
    double m_minimum;
    double m_maximum;
    double m_binWidth = 1.0;
    double m_resultMinimum;
    double m_resultMaximum;
    bool m_finished = false;
};

} // namespace BufferApi
