/*
 * Checks that the set factory is one shared object and that it relays notifications. The first
 * test takes its address from two threads and again from the main thread; the second attaches a
 * signal spy to each of four signals, then calls the matching notify methods. The spies must exist
 * before the calls, because a spy records just what is emitted while it is connected.
 */
#include "Cohort/C_SetFactory.h"

#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <thread>

namespace c__set_factory_test_file {

namespace {

using SetApi::C_SetFactory;

TEST(SetFactory, OneObjectForEveryThread)
{
    C_SetFactory* first = nullptr;
    C_SetFactory* second = nullptr;
    // Each thread writes its own pointer, and both are read after the joins, so the test itself
    // needs no lock.
    std::thread a([&] { first = &C_SetFactory::Instance(); });
    std::thread b([&] { second = &C_SetFactory::Instance(); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &C_SetFactory::Instance());
}

TEST(SetFactory, NotificationsPassTheirArgumentsUnchanged)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    QSignalSpy created(&factory, &C_SetFactory::SetCreated);
    QSignalSpy removed(&factory, &C_SetFactory::SetRemoved);
    QSignalSpy renamed(&factory, &C_SetFactory::SetRenamed);
    QSignalSpy stored(&factory, &C_SetFactory::SetStoredNewData);
    // Backslashes and the suffix must arrive as given: the factory does not normalise names.
    factory.NotifyOnCreate(QStringLiteral("C:\\sets\\A.set"));
    factory.NotifyOnRemove(QStringLiteral("/sets/B"));
    factory.NotifyOnRename(QStringLiteral("/sets/old"), QStringLiteral("/sets/new"));
    factory.NotifyOnStoredNewData(QStringLiteral("/sets/D"), 3);
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created[0][0].toString(), QStringLiteral("C:\\sets\\A.set"));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].toString(), QStringLiteral("/sets/B"));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0], (QList<QVariant>{QStringLiteral("/sets/old"), QStringLiteral("/sets/new")}));
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored[0], (QList<QVariant>{QStringLiteral("/sets/D"), 3}));
}

} // namespace

} // namespace c__set_factory_test_file
