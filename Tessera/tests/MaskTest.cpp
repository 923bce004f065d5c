/*
 * Checks masks from a single plane up to volumes and lists of volumes, together with two holders:
 * LazyMask makes its mask on first access, InstantMask has it from the start. Most cases ask who
 * has the memory after a copy, a move or a release, and whether a view still writes through to the
 * caller's bytes. Combining or assigning masks of different sizes must be refused with the target
 * unchanged, except that a view may turn into an owner when a mask of another size is moved into
 * it.
 */
#include "PixelTestSupport.h"

#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/MaskVolume.h"
#include "Tessera/MaskVolumeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace mask_test_file {

using DataObjects::InstantMask;
using DataObjects::LazyMask;
using DataObjects::Mask;
using DataObjects::MaskVolume;
using DataObjects::MaskVolumeList;

namespace {

// Reads bytes instead of bool, so a test can tell a stored 1 from another nonzero value.
std::vector<int> Bytes(const Mask& mask)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    return std::vector<int>(bytes, bytes + mask.GetRawSize());
}

// A mask viewing caller memory that holds these bytes.
struct ViewedBytes
{
    explicit ViewedBytes(std::vector<unsigned char> values, unsigned int width, unsigned int height)
        : bytes(std::move(values))
        , mask(reinterpret_cast<bool*>(bytes.data()), width, height, false)
    {
    }

    // Must stay declared before the mask: members are initialised in this order, and the mask
    // takes the address of these bytes. The vector needs width * height elements and must not be
    // resized afterwards.
    std::vector<unsigned char> bytes;
    Mask mask;
};

TEST(Mask, FilledMasksHoldOnesOrZeros)
{
    EXPECT_EQ(Bytes(Mask(3, 2, true)), std::vector<int>(6, 1));
    EXPECT_EQ(Bytes(Mask(Math::Size2T<unsigned int>(3, 2), false)), std::vector<int>(6, 0));
}

TEST(Mask, CombinesElementByElement)
{
    // With a = 0 1 0 1 and b = 0 0 1 1 the four positions cover the four combinations of two bits.
    Mask a(4, 1, false);
    a.SetValid(1, 0, true);
    a.SetValid(3, 0, true);
    Mask b(4, 1, false);
    b.SetValid(2, 0, true);
    b.SetValid(3, 0, true);

    Mask x(a);
    x ^= b;
    EXPECT_EQ(Bytes(x), (std::vector<int>{0, 1, 1, 0}));
    Mask o(a);
    o |= b;
    EXPECT_EQ(Bytes(o), (std::vector<int>{0, 1, 1, 1}));

    // Plane bytes other than 0 and 1 count as valid and come out as 1.
    ViewedBytes view({255, 255, 0, 7}, 4, 1);
    // Combining with an all-valid mask changes no validity but rewrites the elements: 255 and 7
    // become 1, and 0 stays 0.
    view.mask &= Mask(4, 1, true);
    EXPECT_EQ(view.bytes, (std::vector<unsigned char>{1, 1, 0, 1}));
    EXPECT_TRUE(view.mask.IsValid(3, 0));

    Mask narrow(3, 1, true);
    // The plus signs turn the lambdas into function pointers of one type, which the braced list
    // needs.
    for (auto combine : {+[](Mask& m, const Mask& o) { m &= o; }, +[](Mask& m, const Mask& o) { m |= o; },
                         +[](Mask& m, const Mask& o) { m ^= o; }}) {
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { combine(a, narrow); }), "Other mask has wrong size.");
        // The size is checked first, so a refused combination leaves the left mask with its old
        // elements.
        EXPECT_EQ(Bytes(a), (std::vector<int>{0, 1, 0, 1}));
    }
}

TEST(Mask, CopyAssignmentNeedsTheSameWidthAndHeight)
{
    // 2 x 3 and 3 x 2 both have six elements, so comparing the number of elements would let this
    // pass.
    Mask target(2, 3, true);
    const Mask source(3, 2, false);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = source; }),
              "Source and destination have different sizes.");
    EXPECT_EQ(Bytes(target), std::vector<int>(6, 1));
    const Mask& self = target;
    target = self;
    EXPECT_EQ(Bytes(target), std::vector<int>(6, 1));
}

TEST(Mask, MoveLeavesAnEmptyOwner)
{
    Mask source(2, 2, true);
    const bool* elements = source.GetRawPointer();
    const Mask target(std::move(source));
    // The elements keep their address, so the move took the memory over without copying. The
    // source is left with a null pointer and size 0, yet counts as an owner.
    EXPECT_EQ(target.GetRawPointer(), elements);
    EXPECT_TRUE(source.HasOwnerShip());
    EXPECT_EQ(source.GetRawPointer(), nullptr);
    EXPECT_EQ(source.GetRawSize(), 0u);
}

TEST(Mask, MoveIntoAViewWritesThroughOnlyAtEqualSize)
{
    ViewedBytes small({0, 0, 0, 0}, 2, 2);
    // Sixteen elements do not fit into the four viewed bytes. The mask lets go of the view and
    // becomes an owner, and the caller's bytes stay as they were.
    small.mask = Mask(4, 4, true);
    EXPECT_EQ(small.bytes, std::vector<unsigned char>(4, 0));
    EXPECT_TRUE(small.mask.HasOwnerShip());
    EXPECT_EQ(small.mask.GetWidth(), 4u);
    EXPECT_EQ(Bytes(small.mask), std::vector<int>(16, 1));

    ViewedBytes equal(std::vector<unsigned char>(16, 0), 4, 4);
    Mask source(4, 4, true);
    // At equal size the elements are written into the viewed memory instead. The mask remains a
    // view and the source keeps its own elements.
    equal.mask = std::move(source);
    EXPECT_EQ(equal.bytes, std::vector<unsigned char>(16, 1));
    EXPECT_FALSE(equal.mask.HasOwnerShip());
    EXPECT_EQ(Bytes(source), std::vector<int>(16, 1));
}

TEST(Mask, ReleaseRawPointerHandsOnlyOwnMemoryOver)
{
    ViewedBytes view({1}, 1, 1);
    // A view has nothing to hand over: it returns null and goes on viewing the same bytes.
    EXPECT_EQ(view.mask.ReleaseRawPointer(), nullptr);
    EXPECT_EQ(view.mask.GetRawPointer(), reinterpret_cast<bool*>(view.bytes.data()));

    Mask owner(1, 1, true);
    // After the release the memory is the caller's responsibility. The mask built on it with
    // ownership takes that over again.
    bool* released = owner.ReleaseRawPointer();
    ASSERT_NE(released, nullptr);
    const Mask adopted(released, 1, 1, true);
    EXPECT_TRUE(adopted.IsValid(0, 0));
}

TEST(Mask, NullMemoryIsRefused)
{
    for (bool own : {false, true})
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Mask(nullptr, 2, 2, own); }), "data-pointer is null");
}

TEST(MaskStrategy, LazyMaskIsMadeOnFirstAccess)
{
    LazyMask lazy(3, 2, true);
    // Has to be asked before the first ref(), because ref() makes the mask. Afterwards ref(),
    // sptr() and the const access must lead to the same object.
    EXPECT_FALSE(lazy.IsMaskSpawned());
    const Mask& mask = lazy.ref();
    EXPECT_TRUE(lazy.IsMaskSpawned());
    EXPECT_EQ(Bytes(mask), std::vector<int>(6, 1));
    EXPECT_EQ(lazy.sptr().get(), &mask);
    EXPECT_EQ(&static_cast<const LazyMask&>(lazy).ref(), &mask);

    // The mask was announced as invalid, but initializeLater() before the first access makes it
    // come out all valid.
    LazyMask later(2, 2, false);
    later.initializeLater();
    EXPECT_EQ(Bytes(*later.sptr()), std::vector<int>(4, 1));
}

TEST(MaskStrategy, LazyMaskMadeFromManyThreadsIsOneMask)
{
    // The race exists only at the first access, so each round needs a new LazyMask.
    for (int round = 0; round < 20; ++round) {
        LazyMask lazy(64, 64, true);
        std::atomic<bool> go{false};
        // One slot per thread, so no lock is needed; the slots are read after the threads have
        // been joined.
        std::vector<const Mask*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                // The threads wait here until all have been created, which makes their first
                // accesses fall close together.
                while (!go.load())
                    std::this_thread::yield();
                // Odd threads use ref() and even ones sptr(), so both ways of making the mask
                // compete with each other. The reference stays valid after the temporary pointer
                // is gone, because the LazyMask holds the mask too.
                const Mask& mask = i % 2 ? lazy.ref() : *lazy.sptr();
                // Reading the elements checks that the mask was complete when it was seen.
                seen[i] = mask.IsValid(63, 63) ? &mask : nullptr;
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        for (const Mask* mask : seen)
            EXPECT_EQ(mask, &lazy.ref());
    }
}

TEST(MaskStrategy, InstantMasksShareTheirMask)
{
    InstantMask first(2, 2, true);
    EXPECT_TRUE(first.IsMaskSpawned());
    const InstantMask copy(first);
    // Moving an InstantMask leaves the source with its mask: the three objects hold the same one,
    // and a change through one is seen by the others.
    InstantMask moved(std::move(first));
    EXPECT_EQ(copy.sptr(), first.sptr());
    EXPECT_EQ(moved.sptr(), first.sptr());
    moved.ref().SetValid(1, 1, false);
    EXPECT_FALSE(copy.ref().IsValid(1, 1));

    Mask taken(1, 2, false);
    // Constructed from a Mask, the holder takes over the elements and leaves that mask empty.
    const InstantMask owner(std::move(taken));
    EXPECT_EQ(taken.GetRawSize(), 0u);
    EXPECT_EQ(Bytes(owner.ref()), std::vector<int>(2, 0));

    auto shared = std::make_shared<Mask>(1, 1, true);
    EXPECT_EQ(InstantMask(shared).sptr(), shared);
}

TEST(MaskVolume, RefusesVolumesWithoutPlanes)
{
    // The two messages differ in the final period, so they cannot share one constant.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { MaskVolume(2, 2, 0); }), "At least 1 plane required.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { MaskVolume(MaskVolume::Planes{}); }),
              "At least 1 plane required");
}

TEST(MaskVolume, MovedVolumesSharePlanesAndCopiedOnesDoNot)
{
    MaskVolume source(2, 2, 3);
    source = true;
    // A moved-from volume keeps its planes and shares them with the new one. Writing to the source
    // therefore shows in the moved volume but not in the copied one.
    const MaskVolume moved(std::move(source));
    const MaskVolume copied(source);
    source.SetValid(Math::Point3T<int>(1, 0, 2), false);
    EXPECT_FALSE(moved.IsValid(1, 0, 2));
    EXPECT_TRUE(copied.IsValid(1, 0, 2));
    EXPECT_EQ(moved.GetDepth(), 3u);
    EXPECT_EQ(moved[0], source[0]);
}

TEST(MaskVolume, CopyAssignmentGivesNewMasksOfTheSameSize)
{
    MaskVolume target(2, 2, 2);
    target = false;
    // Holds on to the old plane to show that copy assignment replaces planes: this one keeps its
    // zeros, and the new one is not the source's either.
    const std::shared_ptr<Mask> oldPlane = target[1];
    MaskVolume source(2, 2, 2);
    source = true;
    target = source;
    EXPECT_NE(target[1], oldPlane);
    EXPECT_NE(target[1], source[1]);
    EXPECT_TRUE(target.IsValid(1, 1, 1));
    EXPECT_FALSE(oldPlane->IsValid(1, 1));

    // Same plane size but one plane more: assignment and combination both refuse it, with
    // different messages.
    const MaskVolume deeper(2, 2, 3);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = deeper; }), "Mask volume has a different size");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target &= deeper; }), "Size of mask volumes is different");
    EXPECT_EQ(target.GetDepth(), 2u);
}

TEST(MaskVolume, CombinesPlaneByPlane)
{
    MaskVolume a(1, 1, 2);
    a = true;
    MaskVolume b(1, 1, 2);
    b = true;
    // Clears the voxel in plane 1 only, so a result mixing up the planes would show at plane 0.
    b.SetValid(0, 0, 1, false);
    a &= b;
    EXPECT_TRUE(a.IsValid(0, 0, 0));
    EXPECT_FALSE(a.IsValid(0, 0, 1));
}

TEST(MaskVolumeList, RefusesEmptyLists)
{
    const QString message = QStringLiteral("List size of mask volumes not allowed to be zero");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { MaskVolumeList(2, 2, 1, 0); }), message);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { MaskVolumeList(MaskVolumeList::Volumes{}); }), message);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { MaskVolumeList(std::vector<MaskVolume>{}); }), message);
}

TEST(MaskVolumeList, BuiltFromVolumesSharesTheirPlanes)
{
    std::vector<MaskVolume> volumes;
    for (int i = 0; i < 3; ++i)
        volumes.emplace_back(1, 1, 1);
    MaskVolumeList list(std::move(volumes));
    EXPECT_EQ(list.getFrameCount(), 3u);
    // The vector was moved, yet its volumes can still be read, since the list shares their planes.
    EXPECT_EQ(list.GetMaskVolume(2)[0], volumes[2][0]);

    MaskVolumeList emptied(1, 1, 1, 1);
    // MoveFrom may change the number of volumes, here from 1 to 3, and empties its source. Move
    // assignment in the next test refuses a different number.
    emptied.MoveFrom(std::move(list));
    EXPECT_EQ(list.getFrameCount(), 0u);
    EXPECT_EQ(emptied.getFrameCount(), 3u);
}

TEST(MaskVolumeList, MismatchLeavesEveryVolumeAsItWas)
{
    MaskVolumeList target(2, 2, 1, 2);
    target = false;
    // The first volume fits the target and the second is one column wider. Copying before all
    // sizes were checked would turn the target's first volume valid, and the check in the loop
    // looks for exactly that.
    MaskVolume first(2, 2, 1);
    first = true;
    MaskVolume second(3, 2, 1);
    second = true;
    const MaskVolumeList source(MaskVolumeList::Volumes{std::make_shared<MaskVolume>(std::move(first)),
                                                        std::make_shared<MaskVolume>(std::move(second))});
    for (auto assign : {+[](MaskVolumeList& t, const MaskVolumeList& s) { t = s; },
                        +[](MaskVolumeList& t, const MaskVolumeList& s) { t.DeepCopyFrom(s); }}) {
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { assign(target, source); }),
                  "Mask volume list have a different size");
        EXPECT_FALSE(target.GetMaskVolume(0).IsValid(0, 0, 0));
    }
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = MaskVolumeList(2, 2, 1, 3); }),
              "Mask volume list have a different size");

    MaskVolumeList valid(2, 2, 1, 2);
    valid = true;
    target = valid;
    EXPECT_TRUE(target.GetMaskVolume(1).IsValid(1, 1, 0));
    // The values were copied into volumes of the target's own; the two lists do not share them.
    EXPECT_NE(target[1], valid[1]);
    EXPECT_EQ(target.GetVolumeSize().width, 2u);
}

} // namespace

} // namespace mask_test_file
