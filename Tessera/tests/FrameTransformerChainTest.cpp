/*
 * Checks how a transformer chain orders, replaces, copies and applies its transformers, and how it
 * records them in frame attributes. The test transformers multiply a value by ten and add their
 * own digit, so one number such as 347 tells which of them ran and in what order. The tests build
 * chains, often through chainInOrder, and read them back as ids, member addresses, pixels, sizes
 * or attributes. The parameterized part runs update on prepared attributes and then repeats it,
 * because the guard attribute must let only the first run through.
 */
#include "FrameTransformerTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameTransformerChain.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace frame_transformer_chain_test_file {

using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::FrameTransformerChain;
using Category = DataObjects::FrameTransformer::Category;

namespace {

QStringList chainIds(const FrameTransformerChain& chain)
{
    QStringList ids;
    chain.forEachTransformer([&](const DataObjects::FrameTransformer& transformer) { ids << transformer.id(); });
    return ids;
}

// The pointers are borrowed from the chain and are good only while that chain lives unchanged.
// They let a test compare object identity, which ids cannot show.
std::vector<const DataObjects::FrameTransformer*> chainMembers(const FrameTransformerChain& chain)
{
    std::vector<const DataObjects::FrameTransformer*> members;
    chain.forEachTransformer([&](const DataObjects::FrameTransformer& transformer) { members.push_back(&transformer); });
    return members;
}

// The mirror (0), offset (1) and dark-image (2) test transformers added in this order.
template <class Numbers>
FrameTransformerChain chainInOrder(const Numbers& order)
{
    FrameTransformerChain chain;
    for (const int which : order) {
        // with() returns a new chain and leaves its source as it was, so the result has to be
        // assigned back.
        if (which == 0)
            chain = chain.with(std::make_unique<MirrorTestTransformer>());
        else if (which == 1)
            chain = chain.with(std::make_unique<OffsetTestTransformer>());
        else
            chain = chain.with(std::make_unique<DarkTestTransformer>());
    }
    return chain;
}

// A braced list such as {0, 1, 2} cannot deduce the template parameter, hence this overload. The
// explicit template argument selects the template; a plain call would choose this overload again
// and recurse without end.
FrameTransformerChain chainInOrder(std::initializer_list<int> order)
{
    return chainInOrder<std::initializer_list<int>>(order);
}

TEST(TransformerChain, CategoriesFixTheOrderWhateverTheOrderOfAdding)
{
    // next_permutation visits all six orders only when it starts from the sorted one.
    std::array<int, 3> order{0, 1, 2};
    do {
        const FrameTransformerChain chain = chainInOrder(order);
        EXPECT_EQ(chain.size(), 3u);
        EXPECT_EQ(chainIds(chain), (QStringList{"test-offset", "test-dark", "test-mirror"}));

        // The frame is moved into the chain below, so each round needs a new one.
        DataObjects::FrameData frame(QSize(2, 1));
        std::fill(frame.begin(), frame.end(), 0);
        const DataObjects::FrameData result = chain.transformed(std::move(frame));
        // Offset has tag 3, dark image 4 and mirror 7, so a zero pixel goes 0, 3, 34, 347. The
        // width of 1 below goes 1, 13, 134, 1347 in the same way, while the height stays 5.
        EXPECT_EQ(std::vector<unsigned short>(result.begin(), result.end()), (std::vector<unsigned short>{347, 347}));
        EXPECT_EQ(chain.transformed(QSize(1, 5)), QSize(1347, 5));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(TransformerChain, ASecondOfACategoryReplacesTheFirstInPlace)
{
    const FrameTransformerChain mirrored = chainInOrder({0, 1, 2});
    // Turn and mirror share the geometric category, so turn takes the mirror's place. The source
    // chain must still hold the mirror afterwards.
    const FrameTransformerChain turned = mirrored.with(std::make_unique<TurnTestTransformer>());
    EXPECT_EQ(chainIds(turned), (QStringList{"test-offset", "test-dark", "test-turn"}));
    EXPECT_EQ(chainIds(mirrored), (QStringList{"test-offset", "test-dark", "test-mirror"}));

    const FrameTransformerChain offsetOnly = FrameTransformerChain().with(std::make_unique<OffsetTestTransformer>());
    // Dark image is added after turn but belongs before it, and the mirror then replaces turn at
    // the end. This covers sorting and replacing in one chain, with offsetOnly left at its single
    // member.
    const FrameTransformerChain turnedFirst = offsetOnly.with(std::make_unique<TurnTestTransformer>())
                                                  .with(std::make_unique<DarkTestTransformer>())
                                                  .with(std::make_unique<MirrorTestTransformer>());
    EXPECT_EQ(chainIds(turnedFirst), (QStringList{"test-offset", "test-dark", "test-mirror"}));
    EXPECT_EQ(chainIds(offsetOnly), QStringList{"test-offset"});
}

TEST(TransformerChain, WithoutAndNullPointers)
{
    const FrameTransformerChain chain = chainInOrder({0, 1, 2});
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { chain.with(nullptr); }),
              "Cannot add null pointer to transformer chain");
    EXPECT_EQ(chainIds(chain.without(Category::DarkImage)), (QStringList{"test-offset", "test-mirror"}));
    // Removing a category that the chain does not hold changes nothing and does not throw.
    EXPECT_EQ(chainIds(chain.without(Category::Binning)), chainIds(chain));
    EXPECT_TRUE(chain.without(Category::Binning).without(Category::Offset).without(Category::DarkImage)
                    .without(Category::Geometric).empty());
    EXPECT_EQ(chain.size(), 3u);
}

TEST(TransformerChain, CopiesCloneEveryTransformer)
{
    auto offset = std::make_unique<OffsetTestTransformer>();
    // A state other than the default 0 shows that copying carries the object's data and does not
    // build a new transformer of the same kind.
    offset->setState(42);
    const FrameTransformerChain chain = FrameTransformerChain().with(std::move(offset));
    const FrameTransformerChain copy(chain);
    // Starts with three members so that the size check below also proves that assignment drops the
    // old ones.
    FrameTransformerChain assigned = chainInOrder({0, 1, 2});
    assigned = chain;
    for (const FrameTransformerChain* other : std::array<const FrameTransformerChain*, 2>{&copy, &assigned}) {
        ASSERT_EQ(other->size(), 1u);
        EXPECT_NE(chainMembers(*other)[0], chainMembers(chain)[0]);
        // The cast goes to the tagged base because clone() builds a TaggedTestTransformer, so a
        // copied offset transformer no longer has the derived type.
        EXPECT_EQ(dynamic_cast<const TaggedTestTransformer*>(chainMembers(*other)[0])->state(), 42);
    }
    FrameTransformerChain moved(std::move(assigned));
    EXPECT_EQ(moved.size(), 1u);
    // The chain promises more than a valid moved-from object: it must be empty.
    EXPECT_TRUE(assigned.empty());
}

TEST(TransformerChain, AnEmptyChainLeavesFrameAndSize)
{
    const FrameTransformerChain chain;
    DataObjects::FrameData frame(QSize(3, 2));
    std::fill(frame.begin(), frame.end(), 5);
    const unsigned short* pixels = frame.data();
    const DataObjects::FrameData result = chain.transformed(std::move(frame));
    // The same pixel address shows that the buffer was handed through without a copy.
    EXPECT_EQ(result.data(), pixels);
    EXPECT_EQ(result.frameSize(), QSize(3, 2));
    EXPECT_EQ(chain.transformed(QSize(3, 2)), QSize(3, 2));
    // An empty function is harmless here because there is no member to call it for. With members,
    // the first call throws std::bad_function_call.
    chain.forEachTransformer(nullptr);
    EXPECT_THROW(chainInOrder({0, 1, 2}).forEachTransformer(nullptr), std::bad_function_call);
}

// One row of the update table. An empty "after" means that update must leave the whole container
// untouched, which the test checks separately.
struct ChainUpdate
{
    const char* name;
    std::vector<int> transformers; // as chainInOrder counts them
    std::vector<std::pair<std::string, AttributeValue>> before;
    std::vector<std::pair<std::string, AttributeValue>> after; // Null: missing
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const ChainUpdate& c, std::ostream* os)
{
    *os << c.name;
}

std::map<std::string, AttributeValue> chainAttributeValues(const AttributesContainer& attributes)
{
    std::map<std::string, AttributeValue> values;
    // Dereferences each entry so that two containers compare by their values, and the map makes
    // the comparison independent of iteration order.
    for (const auto& [name, value] : attributes)
        values.emplace(name, *value);
    return values;
}

class ChainUpdates : public ::testing::TestWithParam<ChainUpdate>
{
};

const std::string ChainGuard = "Acq.AttributesTransformed";

TEST_P(ChainUpdates, RecordOnceWhileTheGuardIsZero)
{
    const FrameTransformerChain chain = chainInOrder(GetParam().transformers);
    AttributesContainer attributes;
    for (const auto& [name, value] : GetParam().before)
        attributes.setAttributeValue(name, value);
    const AttributesContainer unchanged(attributes);

    chain.update(attributes);
    for (const auto& [name, value] : GetParam().after) {
        EXPECT_EQ(attributes.attributeValue(name), value) << name;
    }

    // Once done, no chain records anything again.
    const AttributesContainer done(attributes);
    chain.update(attributes);
    // A different chain must be held back too, since the guard belongs to the attributes and not
    // to the chain that set it.
    chainInOrder({0, 1, 2}).update(attributes);
    EXPECT_EQ(chainAttributeValues(attributes), chainAttributeValues(done));
    if (GetParam().after.empty()) {
        EXPECT_EQ(chainAttributeValues(attributes), chainAttributeValues(unchanged));
    }
}

// A missing guard counts as already transformed, just like a guard of one. An empty chain still
// creates FrameProcessing and sets the guard. In "in_chain_order" the tags give 347, and the bits
// are 3 for offset, 4 for dark image and 1 for geometric: 8 + 16 + 2 = 26. "processing_bits_kept"
// adds 8 to the existing 1 and gets 9; it needs no RGBFrame because only the geometric test
// transformer adjusts that attribute.
INSTANTIATE_TEST_SUITE_P(
    TransformerChain, ChainUpdates,
    ::testing::Values(
        ChainUpdate{"no_guard", {0, 1, 2}, {{"RGBFrame", AttributeValue("0")}}, {}},
        ChainUpdate{"guard_one", {0, 1, 2}, {{ChainGuard, AttributeValue("1")}, {"RGBFrame", AttributeValue("0")}}, {}},
        ChainUpdate{"empty_chain",
                    {},
                    {{ChainGuard, AttributeValue(0)}},
                    {{"FrameProcessing", AttributeValue("0")}, {ChainGuard, AttributeValue("1")}}},
        ChainUpdate{"in_chain_order",
                    {0, 2, 1},
                    {{ChainGuard, AttributeValue("0")}, {"RGBFrame", AttributeValue("0")}},
                    {{"Test.Order", AttributeValue("347")},
                     {"FrameProcessing", AttributeValue("26")},
                     {"FrameRotation", AttributeValue("7")},
                     {"RGBFrame", AttributeValue("0")},
                     {ChainGuard, AttributeValue("1")}}},
        ChainUpdate{"processing_bits_kept",
                    {1},
                    {{ChainGuard, AttributeValue("0")}, {"FrameProcessing", AttributeValue("1")}},
                    {{"FrameProcessing", AttributeValue("9")}, {ChainGuard, AttributeValue("1")}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransformerChain, AFailedUpdateLeavesTheGuardAtZero)
{
    AttributesContainer attributes;
    attributes.setAttributeValue(ChainGuard, std::string("0"));
    // Offset runs first, then the mirror appends its tag and fails at the colour format, which
    // gives "37". The guard is set only after the members have succeeded, so it still reads zero.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { chainInOrder({0, 1}).update(attributes); }),
              "Frame attribute RGBFrame does not exist");
    EXPECT_EQ(attributes.attributeValue(ChainGuard), AttributeValue("0"));
    // What ran before the failure stays.
    EXPECT_EQ(attributes.attributeValue("Test.Order"), AttributeValue("37"));
}

} // namespace

} // namespace frame_transformer_chain_test_file
