// libFuzzer target: the input of the analog-trace conversion, the analog-data file
// "AnalogData.im7" of a file-based set. It is read as the set's traces (plot data lines or a
// profile buffer), the traces are turned into the buffer that a stream-set conversion stores, and
// that buffer is stored as the analog-data file of a second set and read back. Whatever the bytes,
// each step answers or raises RTE::Exception, and traces that convert and store read back with
// the points of the first trace.
#include "fuzz_support.h"

#include "Cohort/C_Set.h"
#include "Cohort/ConvertStreamSet.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/Trace.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;
using Traces = std::vector<std::shared_ptr<DataObjects::I_Trace>>;

// Points converted per input: enough for every kind of buffer, few enough to stay quick.
constexpr std::uint64_t MaxPoints = std::uint64_t(1) << 20;

const QByteArray SetText = "#GROUP Sets\nSetType = 256;\nSetTitle = \"Run\";\n";

Traces Read(const QString& path)
{
    const SetApi::C_Set set(path);
    if (!set.hasTraces())
        return {};
    return set.loadTraces();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::EmptyInputFolder(QStringLiteral("Run"));
    QDir().mkpath(path);
    Save(path + QStringLiteral(".set"), SetText);
    Save(path + QStringLiteral("/AnalogData.im7"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    Traces traces;
    Quietly([&] { traces = Read(path); });
    std::uint64_t points = 0;
    for (const std::shared_ptr<DataObjects::I_Trace>& trace : traces)
        points += trace->size();
    if (traces.empty() || points > MaxPoints)
        return 0;
    std::unique_ptr<BufferApi::I_Buffer> converted;
    Quietly([&] { converted = SetApi::ConvertTracesToBuffer(traces); });
    if (!converted)
        return 0;
    const QString again = QFileInfo(path).absolutePath() + QStringLiteral("/Again");
    QDir().mkpath(again);
    Save(again + QStringLiteral(".set"), SetText);
    bool stored = false;
    Quietly([&] {
        BufferApi::ExportBuffer(converted.get(), again + QStringLiteral("/AnalogData.im7"), {});
        stored = true;
    });
    if (!stored)
        return 0;
    // A stored conversion reads back as plot data lines: the first trace's points.
    const Traces back = Read(again);
    Require(!back.empty() && back.front()->size() == traces.front()->size());
    return 0;
}
