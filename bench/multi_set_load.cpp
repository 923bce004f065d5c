// Loads every buffer of a multi-set of 100 sub-sets of 100 buffers each through the multi-set's
// LoadBuffer beside LoadBuffer on the same sub-sets directly, alternately, and prints the ratios
// of the best times. A sub-set of the benchmark's own kind reads each buffer, a 512 x 512 16-bit
// image, from a raw file in its folder, as a file-based set reads its buffer files.
// Run by hand: bench_multi_set_load [scratch folder] [rounds], by default 3 rounds.
#include "BenchSupport.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSet.h"

#include "Stratum/C_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int Side = 512;
constexpr unsigned int SubSets = 100;
constexpr unsigned int Buffers = 100;
const QString Kind = QStringLiteral("Bench.RawImages");

// Buffers read from the raw image file of the set's folder.
class RawImageSet : public SetApi::C_SetBase
{
public:
    explicit RawImageSet(QString path) : m_path(std::move(path))
    {
        SetApi::C_DataSetParameter parameters;
        parameters.Add("SetBuffers", 0);
        m_open = SetApi::C_SetUtilities::ReadSetGroupVariables(m_path + ".set", parameters);
        parameters.GetValue("SetBuffers", m_buffers);
    }

    QString GetTypeIdentifier() const override { return Kind; }
    QString GetPath() const override { return m_path; }
    QString GetTitle() const override { return QFileInfo(m_path).fileName(); }
    bool IsOpen() const override { return m_open; }
    void Close() override { m_open = false; }
    bool isEmpty() const override { return m_buffers == 0; }
    unsigned int getSize() const override { return unsigned(m_buffers); }
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        if (index >= unsigned(m_buffers))
            return nullptr;
        auto buffer = std::make_unique<BufferApi::C_Buffer>();
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(Side, Side, 1, BufferApi::DT_WORD);
        QFile file(m_path + "/image.raw");
        const qint64 bytes = qint64(Side) * Side * 2;
        if (!file.open(QIODevice::ReadOnly) ||
            file.read(static_cast<char*>(frame->GetImagePlaneData(0)), bytes) != bytes)
            return nullptr;
        return buffer;
    }

private:
    QString m_path;
    bool m_open = false;
    int m_buffers = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir scratch(base + "/bench_multi_set_load-XXXXXX");
    if (!scratch.isValid() || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_multi_set_load [scratch folder] [rounds]\n");
        return 1;
    }
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    factory.registerIdentifier(
        Kind, [](const QString& path, const QString&) { return std::make_unique<RawImageSet>(path); },
        [](const QString& path) { return std::make_unique<RawImageSet>(path); }, nullptr);
    factory.EnableCache(true);

    const QString path = scratch.path() + "/loop";
    const std::unique_ptr<SetApi::MultiSet> multiSet =
        SetApi::MultiSet::Create(path, "Loop", SetApi::I_Set::SET_TYPE_IMAGE);
    const std::vector<std::uint16_t> image = bench::CameraImage(Side, Side);
    std::vector<std::shared_ptr<SetApi::I_Set>> subSets;
    for (unsigned int s = 0; s < SubSets; ++s) {
        const QString name = QStringLiteral("Cycle=%1").arg(s + 1, 5, 10, QLatin1Char('0'));
        SetApi::C_DataSetParameter parameters;
        parameters.Add("SetIdentifier", Kind);
        parameters.Add("SetBuffers", int(Buffers));
        QDir().mkpath(path + "/" + name);
        QFile raw(path + "/" + name + "/image.raw");
        if (!SetApi::C_SetUtilities::WriteSettings(path + "/" + name + ".set", parameters, std::string()) ||
            !raw.open(QIODevice::WriteOnly) ||
            raw.write(reinterpret_cast<const char*>(image.data()), qint64(image.size() * 2)) != qint64(image.size() * 2)) {
            std::fprintf(stderr, "could not write the sub-set %s\n", qPrintable(name));
            return 1;
        }
        raw.close();
        multiSet->AppendSubSet(name, {});
        subSets.push_back(factory.Open(path + "/" + name, true));
    }
    if (multiSet->getSize() != SubSets * Buffers) {
        std::fprintf(stderr, "the multi-set holds %u buffers\n", multiSet->getSize());
        return 1;
    }

    std::size_t direct = 0;
    bench::CompareRounds(
        "LoadBuffer of 100 sub-sets of 100 buffers", rounds, "sub-sets directly",
        [&] {
            for (const std::shared_ptr<SetApi::I_Set>& subSet : subSets)
                for (unsigned int i = 0; i < Buffers; ++i)
                    direct += subSet->LoadBuffer(i) != nullptr;
        },
        "through the multi-set",
        [&] {
            for (unsigned int i = 0; i < SubSets * Buffers; ++i)
                multiSet->LoadBuffer(i);
            return true;
        },
        [] {});
    if (direct != std::size_t(rounds) * SubSets * Buffers) {
        std::fprintf(stderr, "the sub-sets loaded %zu buffers\n", direct);
        return 1;
    }
    return 0;
}
