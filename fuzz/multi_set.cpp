// libFuzzer target: a multi-set as a whole, made from the input (see folder_input.h): the
// ".set" file "Multi.set", its sub-set list "Multi/RecLoopData.xml" and the sub-sets in its
// folder, of any kind the sub-set files name. It is opened through the set factory, its sub-sets
// listed and opened, items of every sub-set loaded as buffers and data objects with their
// attributes, its traces and scan information read, and its totals determined. Whatever the
// bytes, each step either answers or raises RTE::Exception; any other outcome (a crash, another
// exception, a hang or an allocation out of proportion to the input) stops the run.
#include "fuzz_support.h"
#include "set_items.h"

#include "Cohort/I_ScanInfo.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetIndex.h"

#include "Tessera/Trace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using FuzzSupport::Quietly;

// Sub-sets and items asked for per input: enough for every kind of entry, few enough to stay quick.
constexpr unsigned int MaxSubSets = 8;

void Read(SetApi::MultiSet& multi)
{
    multi.GetTitle();
    multi.GetTypeIdentifier();
    multi.GetSetType();
    const unsigned int subSets = multi.GetSubSetCount();
    for (unsigned int s = 0; s < std::min(subSets, MaxSubSets); ++s) {
        multi.GetSubSetName(s);
        Quietly([&] {
            const std::shared_ptr<SetApi::I_Set> sub = multi.GetSubSetAt(s);
            multi.GetSubSetIndex(sub);
            if (sub->IsOpen() && !sub->isEmpty())
                SetItems::Read(*sub, sub->getSize() - 1);
        });
    }
    const unsigned int size = multi.getSize();
    if (size > 0) {
        SetItems::Read(multi, 0);
        SetItems::Read(multi, size - 1);
        Quietly([&] { multi.GetSetIndexInSourceSet(SetApi::SetIndex(0, subSets)); });
    }
    Quietly([&] {
        if (multi.hasTraces())
            multi.loadTraces();
    });
    Quietly([&] {
        const std::unique_ptr<SetApi::I_ScanInfo> scan = multi.GetScanInfo();
        if (!scan)
            return;
        for (const QString& name : scan->scanValueNames()) {
            scan->scanValueAlias(name);
            scan->scanValueUnit(name);
            for (unsigned int s = 0; s < std::min(subSets, MaxSubSets); ++s)
                scan->scanValue(s, name);
        }
    });
    Quietly([&] { multi.determineTotalSubSetInfo(); });
    multi.getMaxSetSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetItems::ReadUnpacked(data, size, QStringLiteral("Multi"), true, [](SetApi::I_Set& set) {
        if (auto* multi = dynamic_cast<SetApi::MultiSet*>(&set))
            Read(*multi);
    });
    return 0;
}
