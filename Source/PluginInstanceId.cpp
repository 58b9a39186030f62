/*
 * Holds the process-wide slot registry, each instance's handle of its slot, and the shared bits
 * that record which analysers receive input. A handle takes its slot through the global
 * instance_manager and gives it back on release, on a new acquire, or on destruction. The
 * registry's mutex guards the taken bits, while channel_activity changes only through atomic
 * operations that take no lock.
 */
#include "PluginInstanceId.h"

#include "vq_debugging/Logger.h"

InstanceManager instance_manager;
std::atomic<uint32_t> channel_activity { 0 };

int InstanceManager::acquireInstance (int preferred)
{
    const std::lock_guard<std::mutex> guard (mutex);

    // A preference outside 0..7, such as -1, goes straight to the search for the lowest free slot.
    if (preferred >= 0 && preferred < num_slots && ! takenInstances.test ((size_t) preferred))
    {
        takenInstances.set ((size_t) preferred);
        return preferred;
    }

    for (int n = 0; n < num_slots; ++n)
    {
        if (! takenInstances.test ((size_t) n))
        {
            takenInstances.set ((size_t) n);
            return n;
        }
    }

    // Every slot is taken, so the handle stores -1 and stays invalid.
    return -1;
}

void InstanceManager::freeInstance (const PluginInstanceId& inst)
{
    VQ_ASSERT (inst.isValid());

    if (! inst.isValid())
        return;

    const std::lock_guard<std::mutex> guard (mutex);
    VQ_ASSERT (takenInstances.test(inst.getId()));
    takenInstances.reset ((size_t) inst.getId());
}

std::bitset<InstanceManager::num_slots> InstanceManager::taken() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return takenInstances;
}

//==============================================================================
PluginInstanceId::~PluginInstanceId()
{
    if (isValid())
    {
        VQ_ASSERT (instanceManager);

        if (instanceManager != nullptr)
            instanceManager->freeInstance (*this);
    }
}

void PluginInstanceId::release()
{
    if (isValid())
    {
        VQ_ASSERT (this->instanceManager);

        if (instanceManager != nullptr)
            instanceManager->freeInstance (*this);
    }

    instanceManager = nullptr;
}

int PluginInstanceId::acquire (int preferred)
{
    release();
    instanceManager = &instance_manager;
    const auto slot = instance_manager.acquireInstance (preferred);
    id.store (slot, std::memory_order_relaxed);
    return slot;
}

//==============================================================================
namespace channel_activity_set
{
void refresh_slot (int slot, int num_input_channels) noexcept
{
    // Slot 3 owns bits 6 and 7, so first is 0x40 and second is 0x80; with one input channel, set
    // is 0x40 and clear is 0x80.
    const uint32_t first = 1u << (2 * slot);
    const uint32_t second = first << 1;

    // Set and cleared bits in separate atomic steps; each leaves the other
    // slots' bits untouched.
    const uint32_t set = (num_input_channels >= 1 ? first : 0u) | (num_input_channels >= 2 ? second : 0u);
    const uint32_t clear = (first | second) & ~set;

    if (set != 0)
        channel_activity.fetch_or (set, std::memory_order_relaxed);

    if (clear != 0)
        channel_activity.fetch_and (~clear, std::memory_order_relaxed);
}

void clear_slot (int slot) noexcept
{
    // Covers both bits of the slot, for example 0xC0 for slot 3.
    const uint32_t bits = 3u << (2 * slot);
    channel_activity.fetch_and (~bits, std::memory_order_relaxed);
}

bool is_active (int analyser_index) noexcept
{
    // Indexed by analyser, not by slot: analyser 7 is the second channel of slot 3.
    return (channel_activity.load (std::memory_order_relaxed) >> analyser_index) & 1u;
}
}
