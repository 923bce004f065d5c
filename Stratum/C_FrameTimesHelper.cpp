/*
 * Turns the time and camera texts of a frame into numbers. Each method sets its outputs to 0
 * first, fetches the frame and reports a missing frame or attribute through its result code, so a
 * failed call leaves no stale value behind. GetInterFrameTime combines the others, depending on
 * which frame it is compared with.
 */
#include "Stratum/C_FrameTimesHelper.h"

#include "Keel/AttributeNames.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/CNumberText.h"
#include "Stratum/I_FrameVector.h"

namespace BufferApi {

using Private::ReadInteger;
using Private::ReadNumber;

namespace {

QString Text(I_Frame* frame, const std::string& name)
{
    return C_FrameAttributes(frame).GetString(name);
}

} // namespace

C_FrameTimesHelper::C_FrameTimesHelper(const I_Buffer* buffer, std::uint32_t index) : C_FrameHelperBase(buffer, index)
{
}

C_FrameTimesHelper::C_FrameTimesHelper(I_Frame* frame) : C_FrameHelperBase(frame)
{
}

int C_FrameTimesHelper::GetAbsFrameTime(double& time, double& seriesTime) const
{
    time = 0.0;
    seriesTime = 0.0;
    I_Frame* frame = GetFrame();
    if (!frame)
        return NoFrame;
    const QString series = Text(frame, Attr::acqTimeSeries);
    const QString acquisition = Text(frame, Attr::acqTimeDeprecated);
    if (!series.isEmpty())
        seriesTime = ReadNumber(series.toLatin1());
    if (!acquisition.isEmpty())
        time = ReadNumber(acquisition.toLatin1());
    // One of the two texts is enough for success; the missing one counts as 0.
    return series.isEmpty() && acquisition.isEmpty() ? NoTime : Success;
}

int C_FrameTimesHelper::GetIntraFrameTime(double& dt) const
{
    dt = 0.0;
    I_Frame* frame = GetFrame();
    if (!frame)
        return NoFrame;
    // Vector frames carry their time step in an attribute of its own, so the search for a colon is
    // bypassed.
    if (dynamic_cast<const I_FrameVector*>(frame))
        return GetVectorIntraFrameTime(dt);
    const QByteArray acquisition = Text(frame, Attr::acqTimeDeprecated).toLatin1();
    if (acquisition.isEmpty())
        return AttributeMissing;
    const qsizetype colon = acquisition.indexOf(':');
    if (colon < 0)
        return NoSecondExposure;
    // The text holds both exposure times: "100:350" gives 350 - 100 = 250.
    dt = ReadNumber(acquisition.mid(colon + 1)) - ReadNumber(acquisition.left(colon));
    return Success;
}

int C_FrameTimesHelper::GetVectorIntraFrameTime(double& dt) const
{
    dt = 0.0;
    I_Frame* frame = GetFrame();
    if (!frame)
        return NoFrame;
    const QString step = Text(frame, Attr::frameDt);
    if (step.isEmpty())
        return AttributeMissing;
    dt = ReadNumber(step.toLatin1());
    return Success;
}

int C_FrameTimesHelper::GetInterFrameTime(I_Frame* other, double& dt) const
{
    dt = 0.0;
    if (!GetFrame())
        return NoFrame;
    double time = 0.0;
    double series = 0.0;
    if (!other) {
        const int result = GetAbsFrameTime(time, series);
        dt = time + series;
        return result;
    }
    // The same frame would give a difference of 0 below, so the time between its two exposures is
    // returned instead.
    if (other == GetFrame())
        return GetIntraFrameTime(dt);
    const int own = GetAbsFrameTime(time, series);
    if (own != Success)
        return own;
    double otherTime = 0.0;
    double otherSeries = 0.0;
    const int result = C_FrameTimesHelper(other).GetAbsFrameTime(otherTime, otherSeries);
    // With 100 and 5 for this frame and 130 and 7 for the other, dt is 30 + 2 = 32. It is negative
    // when the other frame is earlier.
    if (result == Success)
        dt = (otherSeries - series) + (otherTime - time);
    return result;
}

int C_FrameTimesHelper::GetCameraOfFrame() const
{
    I_Frame* frame = GetFrame();
    if (!frame)
        return -1;
    const QString camera = Text(frame, Attr::cameraName);
    return camera.isEmpty() ? -1 : ReadInteger(camera.toLatin1());
}

int C_FrameTimesHelper::GetCameraOfFrame0Based() const
{
    const int camera = GetCameraOfFrame();
    // Camera 1 becomes 0; a stored 0 gives -1, the same as no camera.
    return camera < 0 ? -1 : camera - 1;
}

} // namespace BufferApi
