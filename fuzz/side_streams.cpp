// libFuzzer target: the readers of the side streams (".attr", ".scales", "-meta.xml" with its
// "-<key>.trc" files, ".units") and of the Cine and MRAW side files, each over files made from the
// input. The first byte picks the reader; the rest is its file, for a trace stream the meta-data
// file and the data files of the keys 0, 1, 2 ... split at the separator. Whatever the bytes, a
// reader either reads or raises RTE::Exception; every array it hands a sink has its values, and
// every trace holds the points its data file can hold. A difference stops the run.
#include "fuzz_support.h"
#include "SideStreamFixtures.h"

#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/CineMetaData.h"
#include "Cohort/ReaderWriter/MRawReaderMetaData.h"
#include "Cohort/ReaderWriter/PreferredUnitsReader.h"

#include "Keel/Exception.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Tessera/Trace.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using FuzzSupport::EmptyInputFolder;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

using namespace SideStreamFixtures;

// Hands everything on to the sink of a frame, after checking that arrays come with their values.
class CheckingSink : public RTE::I_AttributesSink
{
public:
    explicit CheckingSink(BufferApi::I_Frame* frame) : m_frame(frame) {}

    void Add(const QString& name, const QString& value) override { Quietly([&] { m_frame.Add(name, value); }); }
    void AddArray(const QString& name, unsigned long long count, const double* values) override
    {
        Forward(name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const float* values) override
    {
        Forward(name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const int* values) override
    {
        Forward(name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override
    {
        Forward(name, count, values);
    }

private:
    template <class T>
    void Forward(const QString& name, unsigned long long count, const T* values)
    {
        Require(count == 0 || values != nullptr);
        for (unsigned long long i = 0; i < count; ++i)
            m_touched += double(values[i]);
        Quietly([&] { m_frame.AddArray(name, count, values); });
    }

    BufferApi::Private::C_FrameAttributeSink m_frame;
    double m_touched = 0;
};

void ReadAttributes(const QString& base, const QByteArray& file)
{
    Save(base + ".attr", file);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD);
    CheckingSink sink(buffer->GetFrame(0));
    SetApi::Private::C_AttributeReader reader;
    Quietly([&] { reader.Open(base); });
    // A few blocks and one beyond any: each read costs at most the file's length.
    for (unsigned image : {0u, 1u, 2u, 3u, 7u, 4294967295u})
        Quietly([&] { reader.ReadAttributes(image, sink); });
}

void ReadScales(const QString& base, const QByteArray& file)
{
    Save(base + ".scales", file);
    SetApi::C_ScaleReader reader;
    Quietly([&] { reader.Open(base); });
    Mv::LinearScale x, y, z, i;
    for (unsigned image : {0u, 1u, 4294967295u})
        Quietly([&] { reader.ReadScales(image, x, y, z, i); });
}

void ReadTraces(const QString& base, const QByteArray& files)
{
    QByteArray meta;
    std::vector<QByteArray> data;
    qsizetype start = 0;
    for (qsizetype at = 0;; at += FuzzTraceSeparator.size()) {
        at = files.indexOf(FuzzTraceSeparator, at);
        const QByteArray part = files.mid(start, at < 0 ? -1 : at - start);
        if (start == 0)
            meta = part;
        else
            data.push_back(part);
        if (at < 0)
            break;
        start = at + FuzzTraceSeparator.size();
    }
    Save(base + "-meta.xml", meta);
    for (std::size_t key = 0; key < data.size(); ++key)
        Save(base + QStringLiteral("-%1.trc").arg(key), data[key]);

    SetApi::C_TraceReader reader;
    Quietly([&] { reader.Open(base); });
    unsigned long long count = 0;
    Quietly([&] { count = reader.GetTraceCount(); });
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<DataObjects::I_Trace> trace;
        Quietly([&] { trace = reader.GetTrace(i); });
        // A trace read holds no more points than the largest data file could.
        if (trace)
            Require(trace->size() <= std::uint64_t(files.size()) / 2);
    }
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD);
    CheckingSink sink(buffer->GetFrame(0));
    for (unsigned image : {0u, 1u, 2u})
        Quietly([&] { reader.AddSnippetsToImage(image, sink); });
}

void ReadUnits(const QString& base, const QByteArray& file)
{
    Save(base + ".units", file);
    SetApi::Private::PreferredUnitsReader reader(base);
    Quietly([&] { reader.load(); });
    for (unsigned index : {0u, 1u, 2u})
        Quietly([&] { reader.preferredUnits(index).GetTargetUnits(true); });
}

void ReadCine(const QByteArray& file)
{
    QBuffer device;
    device.setData(file);
    SetApi::CineMetaData data;
    Quietly([&] { data.load(&device); });
    Require(!device.isOpen());
    Require(data.imageCount() == data.imageIndexList.size());
}

void ReadMRaw(const QString& base, const QByteArray& file)
{
    Save(base + ".xml", file);
    SetApi::MRawReaderMetaData data;
    Quietly([&] { data.load(base + ".xml"); });
    data.isValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (std::size_t(1) << 20))
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString base = EmptyInputFolder(QStringLiteral("stream"));
    switch (char(data[0])) {
    case FuzzAttributes:
        ReadAttributes(base, rest);
        break;
    case FuzzScales:
        ReadScales(base, rest);
        break;
    case FuzzTraces:
        ReadTraces(base, rest);
        break;
    case FuzzUnits:
        ReadUnits(base, rest);
        break;
    case FuzzCine:
        ReadCine(rest);
        break;
    case FuzzMRaw:
        ReadMRaw(base, rest);
        break;
    default:
        break;
    }
    return 0;
}
