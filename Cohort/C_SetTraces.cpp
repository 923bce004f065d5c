// Analog traces of a file-based set: "AnalogData.im7" in the folder, else the device data of its
// elements.
#include "Cohort/C_Set.h"

#include "Keel/AttributeNames.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/Trace.h"

#include <utility>

namespace SetApi {

namespace {

std::shared_ptr<DataObjects::Trace> NewTrace(const BufferApi::I_Frame& frame)
{
    auto trace = std::make_shared<DataObjects::Trace>(QString());
    trace->setXScaleProperties(frame.GetScaleX().getUnit(), frame.GetScaleX().getDescription());
    trace->setYScaleProperties(frame.GetScaleI().getUnit(), frame.GetScaleI().getDescription());
    return trace;
}

} // namespace

QString C_Set::getAnalogDataPath() const
{
    return m_path + QStringLiteral("/AnalogData.im7");
}

// Answers from the remembered kind if there is one, otherwise by looking for the file and then for
// device data, without importing the buffer. A file that exists counts as traces here, but if
// loadTraces finds nothing usable in it or in the device data, later calls return false.
bool C_Set::hasTraces() const
{
    if (m_traceKind != TracesUnknown)
        return m_traceKind != NoTraces;
    // What the set's files say is kept only once they are known to be of the set opened.
    const auto [analogData, deviceData] = m_folder.read([this] {
        const bool file = RTE::FileSystem::Exists(getAnalogDataPath());
        return std::pair(file, !file && hasDevDataTraces());
    });
    // Only device data settles the kind. An existing file may hold plot lines or a profile, which
    // loadTraces tells apart by reading it, so the kind stays unknown until then.
    if (deviceData)
        m_traceKind = TracesFromDeviceData;
    return analogData || deviceData;
}

// Loads on the first call and returns the kept traces afterwards. A known kind goes straight to
// its source; an unknown one tries plot lines, then profile, then device data, and the first to
// give traces is remembered.
std::vector<std::shared_ptr<DataObjects::I_Trace>> C_Set::loadTraces() const
{
    if (!m_traces.empty() || m_traceKind == NoTraces)
        return m_traces;
    auto [kind, traces] = m_folder.read([this] {
        // The lambda works on local copies, so the members change only after the folder read has
        // returned.
        int kind = m_traceKind;
        std::vector<std::shared_ptr<DataObjects::I_Trace>> traces;
        std::unique_ptr<BufferApi::I_Buffer> buffer;
        if (kind != TracesFromDeviceData && RTE::FileSystem::Exists(getAnalogDataPath())) {
            buffer.reset(BufferApi::ImportBuffer(getAnalogDataPath(), {}));
            if (buffer)
                BufferApi::C_BufferAttributes(buffer.get()).Remove(Attr::headerMinimalVersion);
        }
        switch (kind) {
        case TracesFromPlotLines:
            if (buffer)
                traces = loadTracesFromXYPlot(*buffer);
            break;
        case TracesFromProfile:
            if (buffer)
                traces = loadTracesFromProfileBuffer(*buffer);
            break;
        case TracesFromDeviceData:
            traces = loadTracesFromDevData(m_tracesAveraged);
            break;
        default:
            if (buffer) {
                traces = loadTracesFromXYPlot(*buffer);
                if (!traces.empty()) {
                    kind = TracesFromPlotLines;
                    break;
                }
                traces = loadTracesFromProfileBuffer(*buffer);
                if (!traces.empty()) {
                    kind = TracesFromProfile;
                    break;
                }
            }
            // Reached without a file, after a failed import, or when neither reader recognised the
            // buffer.
            if (hasDevDataTraces()) {
                kind = TracesFromDeviceData;
                traces = loadTracesFromDevData(m_tracesAveraged);
            } else {
                kind = NoTraces;
            }
            break;
        }
        return std::pair(kind, std::move(traces));
    });
    m_traceKind = kind;
    m_traces = std::move(traces);
    return m_traces;
}

// Drops the loaded traces but keeps their kind, so the next loadTraces reads the same source again
// with the new flag.
void C_Set::setTraceAsAverage(bool average)
{
    m_tracesAveraged = average;
    m_traces.clear();
}

// Builds one trace from the first frame, or gives an empty list if the buffer is not of this form,
// which lets loadTraces try the next reader.
std::vector<std::shared_ptr<DataObjects::I_Trace>> C_Set::loadTracesFromXYPlot(BufferApi::I_Buffer& buffer)
{
    if (buffer.GetNumberOfFrames() == 0 || !DataObjects::isDataLinesWithReferenceBuffer(buffer))
        return {};
    const BufferApi::I_Frame& frame = *buffer.GetFrame(0);
    auto trace = NewTrace(frame);
    if (const auto* image = dynamic_cast<const BufferApi::I_FrameImage*>(&frame); image && frame.GetSizeY() >= 2) {
        const Mv::LinearScale& scale = frame.GetScaleI();
        for (unsigned int i = 0; i < frame.GetSizeX(); ++i)
            trace->append(scale.getScaled(image->GetPixel(i, 1, 0)), scale.getScaled(image->GetPixel(i, 0, 0)));
    }
    return {trace};
}

// Accepts exactly two frames of one row and equal width, and gives one trace per frame. Two frames
// of 100 x 1 become two traces of 100 points if both are image frames.
std::vector<std::shared_ptr<DataObjects::I_Trace>> C_Set::loadTracesFromProfileBuffer(BufferApi::I_Buffer& buffer)
{
    if (buffer.GetNumberOfFrames() != 2)
        return {};
    const BufferApi::I_Frame& first = *buffer.GetFrame(0);
    const BufferApi::I_Frame& second = *buffer.GetFrame(1);
    if (first.GetSizeY() != 1 || second.GetSizeY() != 1 || first.GetSizeX() != second.GetSizeX())
        return {};
    std::vector<std::shared_ptr<DataObjects::I_Trace>> traces;
    for (const BufferApi::I_Frame* frame : {&first, &second}) {
        auto trace = NewTrace(*frame);
        if (const auto* image = dynamic_cast<const BufferApi::I_FrameImage*>(frame)) {
            // Unlike the plot lines, x is not stored here: it is the column index put through the
            // X scale.
            for (unsigned int j = 0; j < frame->GetSizeX(); ++j)
                trace->append(frame->GetScaleX().getScaled(j), frame->GetScaleI().getScaled(image->GetPixel(j, 0, 0)));
        }
        traces.push_back(trace);
    }
    return traces;
}

} // namespace SetApi
