// libFuzzer target: a 3-D object set folder made from the input (see
// PlotSetFixtures::FuzzInput), opened, and its first objects and transformations loaded.
// Whatever the bytes, each step either succeeds or raises RTE::Exception; any other outcome (a
// crash, another exception, a hang or an allocation out of proportion to the input) stops the run.
#include "stored_set_input.h"

#include "Cohort/Object3DSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = StoredSetInput::MakeSet(data, size, "Object3D", PlotSetFixtures::ObjectFuzzNames());
    FuzzSupport::Quietly([&] {
        std::unique_ptr<SetApi::Object3DSet> set = SetApi::Object3DSet::open(path);
        const unsigned int loads = std::min(set->getSize(), StoredSetInput::MaxLoads);
        for (unsigned int i = 0; i < loads; ++i) {
            FuzzSupport::Quietly([&] { set->loadObject3D(i); });
            FuzzSupport::Quietly([&] {
                Math::Euclidean transformation;
                double scaling = 0.0;
                set->loadTransformation(i, transformation, scaling);
            });
        }
    });
    return 0;
}
