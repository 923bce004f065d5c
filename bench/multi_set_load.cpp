// Loads every buffer of a multi-set of 100 sub-sets of 100 buffers each through the multi-set's
// LoadBuffer beside LoadBuffer on the same sub-sets directly, alternately, and prints the ratios
// of the best times. The sub-sets are file-based image sets created through the set factory, each
// buffer, a 128 x 128 16-bit camera image, stored by StoreBuffer as a buffer file of its own.
// Run by hand: bench_multi_set_load [scratch folder] [rounds], by default 10 rounds.
#include "BenchSupport.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/SetTypeIds.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int Side = 128;
constexpr unsigned int SubSets = 100;
constexpr unsigned int Buffers = 100;

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir scratch(base + "/bench_multi_set_load-XXXXXX");
    if (!scratch.isValid() || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_multi_set_load [scratch folder] [rounds]\n");
        return 1;
    }
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    factory.EnableCache(true);

    const QString path = scratch.path() + "/loop";
    const std::unique_ptr<SetApi::MultiSet> multiSet =
        SetApi::MultiSet::Create(path, "Loop", SetApi::I_Set::SET_TYPE_IMAGE);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(Side, Side, 1, BufferApi::DT_WORD);
    const std::vector<std::uint16_t> image = bench::CameraImage(Side, Side);
    for (unsigned int k = 0; k < Side * Side; ++k)
        frame->SetPixel(k % Side, k / Side, 0, image[k]);
    std::vector<std::shared_ptr<SetApi::I_Set>> subSets;
    for (unsigned int s = 0; s < SubSets; ++s) {
        const QString name = QStringLiteral("Cycle=%1").arg(s + 1, 5, 10, QLatin1Char('0'));
        const std::shared_ptr<SetApi::I_Set> subSet =
            factory.Create(path + "/" + name, DataObjects::SetTypeIds::Image, false);
        if (!subSet->IsOpen()) {
            std::fprintf(stderr, "could not create the sub-set %s\n", qPrintable(name));
            return 1;
        }
        for (unsigned int i = 0; i < Buffers; ++i)
            subSet->StoreBuffer(buffer.get(), i);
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
            direct = 0;
            for (const std::shared_ptr<SetApi::I_Set>& subSet : subSets)
                for (unsigned int i = 0; i < Buffers; ++i)
                    direct += subSet->LoadBuffer(i)->GetNumberOfFrames();
        },
        "through the multi-set",
        [&] {
            std::size_t frames = 0;
            for (unsigned int i = 0; i < SubSets * Buffers; ++i)
                frames += multiSet->LoadBuffer(i)->GetNumberOfFrames();
            return frames == std::size_t(SubSets) * Buffers;
        },
        [] {});
    if (direct != std::size_t(SubSets) * Buffers) {
        std::fprintf(stderr, "the sub-sets loaded %zu frames\n", direct);
        return 1;
    }
    return 0;
}
