// libFuzzer target: an XY-plot set folder made from the input (see PlotSetFixtures::FuzzInput),
// opened, and its first lists and their attributes loaded. Whatever the bytes, each step either
// succeeds or raises RTE::Exception; any other outcome (a crash, another exception, a hang or an
// allocation out of proportion to the input) stops the run.
#include "stored_set_input.h"

#include "Cohort/XYPlotSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = StoredSetInput::MakeSet(data, size, "SET_TYPE_ID_XY_PLOT", PlotSetFixtures::XYFuzzNames());
    FuzzSupport::Quietly([&] {
        std::unique_ptr<SetApi::XYPlotSet> set = SetApi::XYPlotSet::Open(path);
        const unsigned int loads = std::min(set->getSize(), StoredSetInput::MaxLoads);
        for (unsigned int i = 0; i < loads; ++i) {
            FuzzSupport::Quietly([&] { set->LoadXYPlotList(i); });
            FuzzSupport::Quietly([&] { set->GetAttributes(i); });
        }
    });
    return 0;
}
