/*
 * Tests how instance slots are handed out and freed, and how per-slot channel activity is packed
 * into one word. PluginInstanceId handles take their slots from the process-wide instance_manager.
 * The tests rely on there being eight slots, numbered 0 to 7, and on a handle's slot being freed
 * when the handle is destroyed. Two threaded tests check that concurrent acquiring and concurrent
 * bit updates never lose or double anything.
 */
#include "PluginInstanceId.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using quorvane_test::StreamCapture;

TEST (InstanceSlots, EightInstancesTakeSlotsInOrderAndANinthGetsNone)
{
    std::vector<std::unique_ptr<PluginInstanceId>> ids;

    for (int i = 0; i < 9; ++i)
        ids.push_back (std::make_unique<PluginInstanceId>());

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (ids[(size_t) i]->acquire (-1), i);

    // With all eight slots held, a failed acquire returns -1 and leaves the handle invalid, and
    // trying again changes nothing.
    EXPECT_EQ (ids[8]->acquire (-1), -1);
    EXPECT_FALSE (ids[8]->isValid());
    EXPECT_EQ (ids[8]->acquire (-1), -1);

    // One of the eight goes away: the ninth's next attempt gets its slot.
    ids[5].reset();
    EXPECT_EQ (ids[8]->acquire (-1), 5);
}

TEST (InstanceSlots, PreferenceIsTakenWhenFreeElseTheLowestFreeSlot)
{
    struct Case { int preferred; int expected; };
    // Slots 0 and 2 are taken first, so a preference of 2, none (-1), 9 (out of range) or 0 all
    // fall back to 1, the lowest free slot, while a free preference of 5 is honoured.
    const Case cases[] = { { 2, 1 }, { -1, 1 }, { 9, 1 }, { 5, 5 }, { 0, 1 } };

    for (const auto& c : cases)
    {
        InstanceManager registry;
        ASSERT_EQ (registry.acquireInstance (0), 0);
        ASSERT_EQ (registry.acquireInstance (2), 2);
        EXPECT_EQ (registry.acquireInstance (c.preferred), c.expected) << "preferred " << c.preferred;
    }
}

TEST (InstanceSlots, ReacquiringGivesTheOldSlotBackFirst)
{
    PluginInstanceId a, b, c;
    ASSERT_EQ (a.acquire (-1), 0);
    ASSERT_EQ (b.acquire (-1), 1);
    ASSERT_EQ (c.acquire (3), 3);

    // Its own slot as preference: stays.
    EXPECT_EQ (c.acquire (3), 3);

    // A free preferred slot: moves there and frees the old one.
    EXPECT_EQ (b.acquire (5), 5);
    EXPECT_FALSE (instance_manager.taken().test (1));
    EXPECT_TRUE (instance_manager.taken().test (5));

    // A taken preference: the lowest free slot, which may be its own old one.
    EXPECT_EQ (b.acquire (0), 1);
}

TEST (InstanceSlots, FreeingAnInvalidOrUntakenHandleIsReportedAndChangesNothing)
{
    // The failed-assertion report goes to standard error, so its "expression:" and "function:"
    // lines show which check refused the free.
    StreamCapture err (StreamCapture::Stream::err);

    InstanceManager registry;
    PluginInstanceId none;
    registry.freeInstance (none);
    EXPECT_NE (err.text().find ("expression:inst.isValid()\n"), std::string::npos);
    EXPECT_NE (err.text().find ("function: freeInstance\n"), std::string::npos);

    PluginInstanceId held;
    ASSERT_EQ (held.acquire (4), 4);
    registry.freeInstance (held); // taken from the process-wide registry, not this one
    EXPECT_NE (err.text().find ("expression:takenInstances.test(inst.getId())\n"), std::string::npos);
    EXPECT_TRUE (instance_manager.taken().test (4));
}

TEST (InstanceSlots, EightThreadsAcquiringAndReleasingNeverLoseOrDoubleASlot)
{
    std::atomic<bool> doubled { false };
    std::array<std::atomic<int>, 8> holders {};
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back ([&, t]
        {
            PluginInstanceId id;

            for (int round = 0; round < 2000; ++round)
            {
                // Cycles the preference through -1 to 8, so threads mix no preference, each slot
                // and the out-of-range 8.
                const int slot = id.acquire ((t + round) % 10 - 1);

                // fetch_add finding a nonzero count means another thread holds the same slot at
                // the same time.
                if (slot >= 0 && holders[(size_t) slot].fetch_add (1) != 0)
                    doubled = true;

                std::this_thread::yield();

                if (slot >= 0)
                    holders[(size_t) slot].fetch_sub (1);
            }
        });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_FALSE (doubled.load());
    // Each thread's handle was destroyed when its lambda returned, which must have freed its slot.
    EXPECT_TRUE (instance_manager.taken().none());
}

TEST (ChannelActivity, RefreshingAndClearingTouchOnlyTheSlotsOwnBits)
{
    channel_activity = 0;

    channel_activity_set::refresh_slot (3, 1); // mono
    // Each slot owns two bits starting at bit 2*slot; mono sets the low one, so slot 3 gives 1 <<
    // 6.
    EXPECT_EQ (channel_activity.load(), 1u << 6);

    channel_activity_set::refresh_slot (3, 2); // stereo
    channel_activity_set::refresh_slot (0, 2);
    EXPECT_EQ (channel_activity.load(), (3u << 6) | 3u);
    // is_active takes a bit index: 7 is slot 3's second bit, and 8 belongs to the empty slot 4.
    EXPECT_TRUE (channel_activity_set::is_active (7));
    EXPECT_FALSE (channel_activity_set::is_active (8));

    channel_activity_set::refresh_slot (3, 0);
    EXPECT_EQ (channel_activity.load(), 3u);

    channel_activity_set::refresh_slot (7, 2);
    channel_activity_set::clear_slot (0);
    EXPECT_EQ (channel_activity.load(), 3u << 14);
}

TEST (ChannelActivity, ConcurrentUpdatesOfDifferentSlotsKeepEachOthersBits)
{
    channel_activity = 0;
    std::vector<std::thread> threads;

    for (int slot = 0; slot < 8; ++slot)
        threads.emplace_back ([slot]
        {
            for (int i = 0; i < 20000; ++i)
                channel_activity_set::refresh_slot (slot, i % 3);

            channel_activity_set::refresh_slot (slot, slot % 2 == 0 ? 2 : 1);
        });

    for (auto& t : threads)
        t.join();

    // Even slots end stereo (0b11) and odd slots end mono (0b01), giving 0b0111 per pair of slots,
    // so 0x7777 if no update clobbered another slot's bits.
    EXPECT_EQ (channel_activity.load(), 0x7777u);
}
