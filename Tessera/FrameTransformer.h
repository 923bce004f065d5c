#pragma once

#include <QSize>
#include <QString>
#include <QVersionNumber>

#include <memory>

namespace DataObjects {

class Attributes;
class FrameData;

// One registered step between a decoded camera frame and its image: it changes the pixels,
// tells how the frame size changes, and records its effect in the frame attributes.
// Transformers are values: copied by clone, changed only by load or assignment.
class FrameTransformer
{
public:
    // The order of application in a chain; a chain holds at most one of each.
    enum class Category : int
    {
        IntensityCorrection1 = 0,
        IntensityCorrection2 = 1,
        Binning = 2,
        Offset = 3,
        DarkImage = 4,
        WhiteImage = 5,
        Background = 6,
        Geometric = 7,
    };

    virtual ~FrameTransformer() = default;

    // The same pixel buffer changed in place, or a new one.
    virtual FrameData transformed(FrameData&& frame) const = 0;
    virtual QSize transformed(const QSize& size) const = 0;
    // Records the effect with the frame-processing utilities.
    virtual void update(Attributes& attributes) const = 0;
    // The registry key, stored in stream indexes and configurations.
    virtual QString id() const = 0;
    virtual QVersionNumber minimalNoRixVersion() const = 0;
    virtual QString label() const = 0;
    virtual Category category() const = 0;
    // Writes the calibration file named from the prefix; never replaces an existing one.
    virtual void store(const QString& prefix) const = 0;
    // Reads that file and replaces the calibration as a whole.
    virtual void load(const QString& prefix) = 0;
    virtual std::unique_ptr<FrameTransformer> clone() const = 0;

protected:
    FrameTransformer() = default;
    FrameTransformer(const FrameTransformer&) = default;
    FrameTransformer(FrameTransformer&&) = default;
    FrameTransformer& operator=(const FrameTransformer&) = default;
    FrameTransformer& operator=(FrameTransformer&&) = default;
};

} // namespace DataObjects
