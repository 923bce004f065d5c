/*
 * Checks two kinds of memory block behind one interface: one that owns heap bytes and one that
 * only refers to bytes of the caller. Both report size zero after release and refuse access from
 * then on. They differ in what a second release does and in how they are handed on, by move or by
 * copy.
 */
#include "Keel/HeapMemory.h"
#include "Keel/UnmanagedMemory.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace memory_block_test_file {

namespace {

// Passes only if the call throws E with exactly this message. An exception of another type is not
// caught here and reaches the test framework, which reports it as a failure.
template <class E>
void ExpectFailure(const std::function<void()>& call, const char* message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message));
    }
}

TEST(HeapMemory, OwnsItsBytesUntilReleased)
{
    std::unique_ptr<RTE::MemoryBlock> block = std::make_unique<RTE::HeapMemory>(1);
    EXPECT_EQ(block->size(), 1u);
    std::memset(block->get(), 0xab, 1);
    block->release();
    EXPECT_EQ(block->size(), 0u);
    ExpectFailure<RTE::LogicError>([&] { block->get(); }, "Memory has already been released");
    // An owning block treats a second release as an error, unlike the unmanaged one.
    ExpectFailure<RTE::LogicError>([&] { block->release(); }, "Memory has already been released");
}

TEST(HeapMemory, RefusesZeroSize)
{
    ExpectFailure<RTE::InvalidArgumentError>([] { RTE::HeapMemory block(0); }, "Memory size is zero");
}

// The move hands over the same address without copying bytes, and the source then behaves like a
// released block.
TEST(HeapMemory, MoveLeavesTheSourceEmpty)
{
    RTE::HeapMemory source(16);
    void* bytes = source.get();
    RTE::HeapMemory target(std::move(source));
    EXPECT_EQ(target.get(), bytes);
    EXPECT_EQ(target.size(), 16u);
    EXPECT_EQ(source.size(), 0u);
    ExpectFailure<RTE::LogicError>([&] { source.get(); }, "Memory has already been released");
}

TEST(UnmanagedMemory, RefersToTheCallersBytes)
{
    unsigned char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        std::unique_ptr<RTE::MemoryBlock> block = std::make_unique<RTE::UnmanagedMemory>(buffer, sizeof buffer);
        EXPECT_EQ(block->get(), buffer);
        EXPECT_EQ(block->size(), 8u);
        // The copy shares the address but has its own released state, so releasing the original
        // leaves it usable.
        const RTE::UnmanagedMemory copy(*static_cast<RTE::UnmanagedMemory*>(block.get()));
        EXPECT_EQ(copy.get(), buffer);
        block->release();
        block->release();
        EXPECT_EQ(block->size(), 0u);
        ExpectFailure<RTE::LogicError>([&] { block->get(); }, "Memory has already been released");
        EXPECT_EQ(copy.get(), buffer);
    }
    EXPECT_EQ(buffer[7], 8);
}

// Both arguments are wrong in the first call, and the message shows that the null check comes
// first.
TEST(UnmanagedMemory, RefusesNullBeforeZeroSize)
{
    unsigned char byte = 0;
    ExpectFailure<RTE::InvalidArgumentError>([] { RTE::UnmanagedMemory block(nullptr, 0); }, "Memory is null");
    ExpectFailure<RTE::InvalidArgumentError>([&] { RTE::UnmanagedMemory block(&byte, 0); }, "Memory size is zero");
}

} // namespace

} // namespace memory_block_test_file
