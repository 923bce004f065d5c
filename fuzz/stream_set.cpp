// libFuzzer target: a stream-set folder whose index, stream headers and side files come from the
// input (see StreamSetFolders::FuzzInput), opened as a set, checked, loaded as buffers, data
// objects and traces, repaired with a dialog that agrees, and loaded again. Whatever the bytes,
// every step either succeeds or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "fuzz_support.h"

#include "StreamSetFolderBuilder.h"
#include "StreamSetTestSupport.h"

#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetReader.h"

#include <QByteArray>
#include <QDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Save;

// Buffers are the harness's request: images of more pixels than this are not loaded.
constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = EmptyInputFolder(QStringLiteral("set"));
    QDir().mkpath(path);
    Save(path + QStringLiteral(".set"), "SetType = 4352;\n");
    const std::vector<QString>& names = StreamSetFolders::FuzzFileNames();
    std::size_t at = 0;
    while (at + 5 <= size) {
        const QString& name = names[data[at] % names.size()];
        std::uint32_t length = 0;
        std::memcpy(&length, data + at + 1, 4);
        at += 5;
        const std::size_t taken = std::min<std::size_t>(length, size - at);
        Save(path + QLatin1Char('/') + name, QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(taken)));
        at += taken;
    }

    const std::shared_ptr<SetApi::Private::StreamSet> set(SetApi::Private::StreamSet::Open(path));
    StreamSetTest::ReadEverything(*set, MaxPixels);
    Quietly([&] {
        const SetApi::Private::StreamSetReader reader(SetApi::getStreamSetConfigurationName(path));
        if (reader.HasFullTraces())
            reader.LoadFullTracesBuffer();
    });
    StreamSetTest::FakeRepairDialog dialog(true);
    Quietly([&] { SetApi::RepairCorruptStreamSet(set, dialog); });
    StreamSetTest::ReadEverything(*set, MaxPixels);
    return 0;
}
