// libFuzzer target: a scatter-plot set folder made from the input (see
// PlotSetFixtures::FuzzInput), opened, and its first plots and attributes loaded. Whatever the
// bytes, each step either succeeds or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "stored_set_input.h"

#include "Cohort/ScatterPlotSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path =
        StoredSetInput::MakeSet(data, size, "SET_TYPE_ID_SCATTER_PLOT", PlotSetFixtures::ScatterFuzzNames());
    FuzzSupport::Quietly([&] {
        std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Open(path);
        const unsigned int loads = std::min(set->getSize(), StoredSetInput::MaxLoads);
        for (unsigned int i = 0; i < loads; ++i)
            FuzzSupport::Quietly([&] { set->LoadScatterPlot(i); });
        FuzzSupport::Quietly([&] { set->GetAttributes(0); });
    });
    return 0;
}
