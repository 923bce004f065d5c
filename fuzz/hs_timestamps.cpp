// libFuzzer target: a hypersampling time-stamp file, the current form when the first byte is
// even, the older one when it is odd; the rest is the file. Whatever the bytes, loading gives
// true, false or an RTE::Exception, and time stamps that load are saved and read back equal.
#include "fuzz_support.h"

#include "Cohort/HypersamplingTimestamps.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool old = data[0] % 2 != 0;
    const QString file = EmptyInputFolder(old ? QStringLiteral("HyperSamplingData.bin")
                                              : QStringLiteral("HyperSamplingTimeStamps.bin"));
    Save(file, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    const QString folder = QFileInfo(file).absolutePath();

    SetApi::HypersamplingTimestamps timestamps;
    bool loaded = false;
    Quietly([&] { loaded = timestamps.load(folder); });
    if (!loaded || timestamps.exposures().empty() || timestamps.cdms().empty())
        return 0;
    const QString again = folder + QStringLiteral("/again");
    Require(QDir().mkpath(again) && timestamps.save(again));
    SetApi::HypersamplingTimestamps back;
    Require(back.load(again));
    Require(back.exposures() == timestamps.exposures() && back.cdms() == timestamps.cdms() &&
            back.degreesPerCycle() == timestamps.degreesPerCycle() && back.unit() == timestamps.unit());
    return 0;
}
