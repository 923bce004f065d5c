// Several threads use one multi-set through the set factory's cache: one appends sub-sets while
// others open the multi-set and load from it. The multi-set's sub-set lock and the factory's lock
// are taken in one order, so nothing waits forever, and every load finds the item it names.
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/MultiSetIdentifier.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace multi_set_threads_test_file {

using namespace MultiSetTest;
using SetApi::C_SetFactory;
using SetApi::I_Set;
using SetApi::MultiSet;

constexpr int itemsPerSubSet = 3;
constexpr int subSets = 24;
constexpr int readers = 3;

using MultiSetThreads = MultiSetFolder;

TEST_F(MultiSetThreads, OpenAppendAndLoadAtOnce)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    factory.EnableCache(true);
    const std::shared_ptr<I_Set> created =
        factory.CreateWithDepricatedSetType(SetApi::MultiSetIdentifier, in("loop"), I_Set::SET_TYPE_NONE, false, true);
    ASSERT_TRUE(created->IsOpen());
    for (int k = 0; k < subSets; ++k)
        WriteImageSet(in("loop/T%1").arg(k, 2, 10, QLatin1Char('0')), ImageSetKeys{itemsPerSubSet});

    std::atomic<int> appended{0};
    std::atomic<int> wrong{0};
    std::atomic<int> loads{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        auto* multiSet = dynamic_cast<MultiSet*>(factory.Open(in("loop"), true).get());
        for (int k = 0; k < subSets; ++k) {
            multiSet->AppendSubSet(QStringLiteral("T%1").arg(k, 2, 10, QLatin1Char('0')), {});
            ++appended;
        }
    });
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&, r] {
            // Until the appender is done and this reader loaded at least 20 times; bounded.
            int ownLoads = 0;
            for (int round = 0; round < 100000 && (ownLoads < 20 || appended < subSets); ++round) {
                const std::shared_ptr<I_Set> set = factory.Open(in("loop"), true);
                const auto* multiSet = dynamic_cast<const MultiSet*>(set.get());
                // Read before the count: a sub-set appended after it raises only the later value.
                const int done = appended.load();
                if (!multiSet || multiSet->GetSubSetCount() < unsigned(done)) {
                    ++wrong;
                    continue;
                }
                const int known = done * itemsPerSubSet;
                if (known == 0)
                    continue;
                const int index = (round * 7 + r * 5) % known;
                const QString expected =
                    QStringLiteral("T%1:%2").arg(index / itemsPerSubSet, 2, 10, QLatin1Char('0')).arg(index % itemsPerSubSet);
                if (LoadedFrom(*set->LoadBuffer(unsigned(index))) != expected)
                    ++wrong;
                if (set->getSize() < unsigned(known) || set->isEmpty())
                    ++wrong;
                ++loads;
                ++ownLoads;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrong, 0);
    EXPECT_GE(loads, 20 * readers);
    EXPECT_EQ(created->getSize(), unsigned(subSets * itemsPerSubSet));
    factory.ClearCache();
    SetApi::Private::SubSetParameter recorded(in("loop"));
    recorded.Load();
    EXPECT_EQ(recorded.getSubSetNames().size(), std::size_t(subSets));
    EXPECT_EQ(recorded.getTotalElementCount(), unsigned(subSets * itemsPerSubSet));
}

} // namespace multi_set_threads_test_file
