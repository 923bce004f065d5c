/*
 * Checks the registry that maps id strings to frame decoders: what it holds at start, what
 * create() returns, and how it refuses bad requests. Most tests use the shared registry behind
 * frameDecoders() and must leave it unchanged, because others compare its full id list. The test
 * that really removes decoders works on a local FrameDecoders object.
 */
#include "Tessera/FrameDecoders/FrameDecoders.h"
#include "Tessera/FrameDecoders/InvalidDecoder.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Tessera/FrameDecoders/Rgb24.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

namespace frame_decoder_registry_test_file {

using namespace DataObjects::FrameDecoder;

namespace {

// The order counts, as ids() is compared with the whole list. Rgb24 is a decoder too, but rgb-24
// is not registered here, and the tests below use it as an unknown id.
const QStringList registeredDecoderIds{"mono-10p",    "mono-10pmsb", "mono-12p", "mono-12packed",
                                       "mono-12pmsb", "raw-16-bit",  "raw-8-bit"};

TEST(DecoderRegistry, HoldsTheSevenDecodersAfterLoadInOrder)
{
    EXPECT_EQ(frameDecoders().ids(), registeredDecoderIds);
    for (const QString& id : registeredDecoderIds) {
        const auto decoder = frameDecoders().create(id);
        ASSERT_TRUE(decoder.has_value()) << id.toStdString();
        EXPECT_EQ((*decoder)->id(), id);
        EXPECT_TRUE(frameDecoders().exists(id));
    }
    // Ids are case-sensitive, and an unknown id gives an empty optional instead of an exception.
    for (const QString id : {"MONO-12P", "rgb-24", ""}) {
        EXPECT_FALSE(frameDecoders().create(id).has_value()) << id.toStdString();
        EXPECT_FALSE(frameDecoders().exists(id));
    }
}

// Two calls must give separate objects of the right concrete type. Destroying one must not touch
// the registered entry.
TEST(DecoderRegistry, CreateHandsOutAClone)
{
    auto first = frameDecoders().create("mono-12p");
    auto second = frameDecoders().create("mono-12p");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->get(), second->get());
    EXPECT_NE(dynamic_cast<Mono12p*>(first->get()), nullptr);
    first->reset();
    EXPECT_TRUE(frameDecoders().exists("mono-12p"));
}

// Both refused calls and both failed removals throw, and the id list is compared after each pair
// to show that nothing was half done.
TEST(DecoderRegistry, RefusedRegistrationsChangeNothing)
{
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { frameDecoders().registerDecoder<Raw8>(); }),
              "Frame decoder '8 to 16 bit' is already registered (id: raw-8-bit");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { frameDecoders().registerDecoder<InvalidDecoder>(); }),
              "Decoder has invalid ID");
    EXPECT_EQ(frameDecoders().ids(), registeredDecoderIds);
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { frameDecoders().deregisterDecoder(""); }),
              "ID must not be empty");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { frameDecoders().deregisterDecoder("rgb-24"); }),
              "No frame decoder with id 'rgb-24' has been registered");
    EXPECT_EQ(frameDecoders().ids(), registeredDecoderIds);
}

TEST(DecoderRegistry, DeregisteringKeepsTheOrderOfTheOthers)
{
    // A local registry keeps the removals away from the shared one.
    FrameDecoders registry;
    EXPECT_EQ(registry.registerDecoder<Raw16>(), 0);
    EXPECT_EQ(registry.registerDecoder<Mono12p>(), 0);
    EXPECT_EQ(registry.registerDecoder<Rgb24>(), 0);
    EXPECT_EQ(registry.deregisterDecoder("mono-12p"), 0);
    EXPECT_EQ(registry.ids(), (QStringList{"raw-16-bit", "rgb-24"}));
    EXPECT_FALSE(registry.create("mono-12p").has_value());
    // An id is free again once removed. The decoder comes back at the end and not in its old
    // place, since the list follows the order of registration.
    EXPECT_EQ(registry.registerDecoder<Mono12p>(), 0);
    EXPECT_EQ(registry.ids(), (QStringList{"raw-16-bit", "rgb-24", "mono-12p"}));
}

} // namespace

} // namespace frame_decoder_registry_test_file
