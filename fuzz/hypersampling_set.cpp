// libFuzzer target: a hypersampling set as a whole, made from the input (see folder_input.h):
// the ".set" file "Run.set" and the recording folder "Run" with its stream set (or buffer files),
// its time-stamp files and its parameter files. It is opened through the set factory, its images
// loaded as buffers and data objects with their attributes and crank angles, its traces read,
// then its method and resolution changed and its images asked for again. Whatever the bytes, each
// step either answers or raises RTE::Exception; any other outcome (a crash, another exception, a
// hang or an allocation out of proportion to the input) stops the run.
#include "fuzz_support.h"
#include "set_items.h"

#include "Cohort/HypersamplingSet.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"

#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Tree.h"
#include "Tessera/Trace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

using FuzzSupport::Quietly;

const SetApi::RangeUnits& Phase()
{
    static const SetApi::RangeUnits phase(SetApi::RangeUnitsIds::Phase, QStringLiteral("Phase"), QStringLiteral("deg"),
                                          QStringLiteral("deg"));
    return phase;
}

void ReadImages(const SetApi::I_Set& set)
{
    unsigned int count = 0;
    unsigned int lowest = 0;
    unsigned int highest = 0;
    set.GetInfo(count, lowest, highest);
    if (set.isEmpty())
        return;
    for (const unsigned int index : {0u, set.getSize() - 1}) {
        Quietly([&] { set.mapToValue(index, Phase()); });
        SetItems::Read(set, index);
    }
}

void Read(SetApi::I_Set& set)
{
    set.GetTitle();
    set.GetTypeIdentifier();
    ReadImages(set);
    Quietly([&] {
        if (set.hasTraces())
            set.loadTraces();
    });
    auto* hypersampling = dynamic_cast<SetApi::Private::HypersamplingSet*>(&set);
    if (!hypersampling)
        return;
    const std::shared_ptr<RTE::Parameter::C_Tree> tree = hypersampling->GetParameterTree();
    // Nearest at a coarse and a fine resolution, then the raw images.
    for (const auto& [method, resolution] : {std::pair{3LL, 90.0}, std::pair{3LL, 0.5}, std::pair{0LL, 1.0}}) {
        Quietly([&, method = method, resolution = resolution] {
            tree->GetDouble(QStringLiteral("Hypersampling.ViewingResolution"))->SetValue(resolution);
            tree->GetEnumeration(QStringLiteral("Hypersampling.ComputationMethod"))->SetCurrentEntry_Detail(method);
        });
        Quietly([&] { ReadImages(set); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetItems::ReadUnpacked(data, size, QStringLiteral("Run"), false, Read);
    return 0;
}
