#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetProvenance.h"

#include "Keel/IndexRange.h"
#include "Keel/ProcessingRange.h"
#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

namespace multi_set_source_walk_test_file {

using namespace MultiSetTest;
using SetApi::I_Set;

using MultiSetSourceWalk = MultiSetFolder;

// A result multi-set made from the image multi-set starting at its item 1 and sub-set 1: the
// walk from a result sub-set maps the index through the result multi-set and ends in the image
// sub-set at the mapped position.
TEST_F(MultiSetSourceWalk, SubSetOfAResultMultiSetLeadsToTheImageSubSet)
{
    const std::shared_ptr<SetApi::MultiSet> images = multiSetOf("images", {4, 4, 4});
    std::shared_ptr<SetApi::MultiSet> results =
        SetApi::MultiSet::Create(in("results"), QString(), I_Set::SET_TYPE_VECTOR);
    results->SetProcessingRange(RTE::IndexRange(1, 3, 1), RTE::IndexRange(1, 2, 1), Processing::Horizontal);
    results->SetSourceName(in("images"));
    for (const char* name : {"R0", "R1"}) {
        WriteItemSet(in("results/") + QString::fromLatin1(name), ItemSetKeys{3});
        results->AppendSubSet(QString::fromLatin1(name), {});
    }
    results.reset();

    const struct
    {
        const char* subSet;
        unsigned int index;
        const char* imageSubSet;
        unsigned int imageIndex;
    } cases[] = {{"R0", 0, "S1", 1}, {"R0", 2, "S1", 3}, {"R1", 1, "S2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subSet);
        const std::optional<SetApi::SetFileDesc> found =
            SetApi::GetSourceFile(in("results/") + QString::fromLatin1(c.subSet), c.index, I_Set::SET_TYPE_IMAGE);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, in("images/") + QString::fromLatin1(c.imageSubSet));
        EXPECT_EQ(found->index, c.imageIndex);
    }
}

TEST_F(MultiSetSourceWalk, SetInAFolderThatIsNoMultiSetWalksItsOwnSource)
{
    const std::shared_ptr<SetApi::MultiSet> images = multiSetOf("images", {2});
    // Listed by no multi-set: the walk starts at the set itself, whose kind names no source.
    WriteItemSet(in("images/stray"), ItemSetKeys{2});
    EXPECT_FALSE(SetApi::GetSourceFile(in("images/stray"), 0, I_Set::SET_TYPE_IMAGE));
}

} // namespace multi_set_source_walk_test_file
