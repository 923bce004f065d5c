/*
 * Checks how a registry of frame transformers hands out objects by id. The fixture registers three
 * prototypes before each test, and the tests then look ids up, create objects from them and try
 * registrations that must be refused. Created objects are clones, so state set on one must not
 * reach another or the prototype.
 */
#include "FrameTransformerTestSupport.h"

#include "Tessera/FrameTransformers.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace frame_transformers_test_file {

namespace {

// Has the id of OffsetTestTransformer but another category and label, so a test can tell which of
// the two the registry holds.
struct TakenIdTestTransformer : TaggedTestTransformer
{
    TakenIdTestTransformer() : TaggedTestTransformer(Category::Background, "test-offset", 6, "Background of a test") {}
};

struct NoIdTestTransformer : TaggedTestTransformer
{
    NoIdTestTransformer() : TaggedTestTransformer(Category::Binning, "", 2) {}
};

class TransformerRegistry : public ::testing::Test
{
protected:
    TransformerRegistry()
    {
        // Registration order matters, since ids() is compared as an ordered list.
        EXPECT_EQ(m_registry.registerTransformer<OffsetTestTransformer>(), 0);
        EXPECT_EQ(m_registry.registerTransformer<DarkTestTransformer>(), 0);
        EXPECT_EQ(m_registry.registerTransformer<MirrorTestTransformer>(), 0);
    }

    DataObjects::FrameTransformers m_registry;
};

TEST_F(TransformerRegistry, KeepsTheOrderOfRegistration)
{
    EXPECT_EQ(m_registry.ids(), (QStringList{"test-offset", "test-dark", "test-mirror"}));
    EXPECT_TRUE(m_registry.exists("test-dark"));
    // Matching is exact: a change of letter case or a trailing space makes an id unknown, and
    // create() then gives no value instead of throwing.
    for (const QString id : {"Test-Offset", "test-offset ", "", "test-turn"}) {
        EXPECT_FALSE(m_registry.exists(id)) << id.toStdString();
        EXPECT_FALSE(m_registry.create(id).has_value());
    }
}

TEST_F(TransformerRegistry, CreateGivesIndependentClonesOfThePrototype)
{
    auto first = m_registry.create("test-offset");
    auto second = m_registry.create("test-offset");
    // Checks both the optional and the pointer inside it, because the lines below dereference the
    // two levels.
    ASSERT_TRUE(first && second && *first && *second);
    EXPECT_NE(first->get(), second->get());
    auto& offset = dynamic_cast<TaggedTestTransformer&>(**first);
    EXPECT_EQ(offset.category(), DataObjects::FrameTransformer::Category::Offset);
    offset.setState(100);
    EXPECT_EQ(dynamic_cast<TaggedTestTransformer&>(**second).state(), 0);
    // A third object, created after the change to the first, shows that the prototype still has
    // state 0.
    EXPECT_EQ(dynamic_cast<TaggedTestTransformer&>(**m_registry.create("test-offset")).state(), 0);
}

TEST_F(TransformerRegistry, RefusedRegistrationsLeaveItAsItWas)
{
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { m_registry.registerTransformer<OffsetTestTransformer>(); }),
              "Frame transformer 'Test test-offset' is already registered (id: test-offset");
    // The message carries the label of the refused newcomer, not of the transformer that holds the
    // id.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { m_registry.registerTransformer<TakenIdTestTransformer>(); }),
              "Frame transformer 'Background of a test' is already registered (id: test-offset");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { m_registry.registerTransformer<NoIdTestTransformer>(); }),
              "Transformer has invalid ID");
    EXPECT_EQ(m_registry.ids(), (QStringList{"test-offset", "test-dark", "test-mirror"}));
    // The category tells the two apart: Background here would mean that the refused type had
    // replaced the first one.
    EXPECT_EQ((*m_registry.create("test-offset"))->category(), DataObjects::FrameTransformer::Category::Offset);
}

} // namespace

} // namespace frame_transformers_test_file
