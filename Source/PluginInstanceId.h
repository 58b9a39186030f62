#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <mutex>

class PluginInstanceId;

/** The process-wide registry of the eight instance slots. Slot s owns the
    analysers 2s and 2s + 1 of the shared table. */
class InstanceManager
{
public:
    static constexpr int num_slots = 8;

    /** Takes the preferred slot when it is free, else the lowest free one;
        -1 when all eight are taken. */
    int acquireInstance (int preferred);

    void freeInstance (const PluginInstanceId& inst);

    /** A copy of the taken-slot bits, for inspection. */
    std::bitset<num_slots> taken() const;

private:
    mutable std::mutex mutex;
    std::bitset<num_slots> takenInstances;
};

extern InstanceManager instance_manager;

/** One instance's handle of its slot; -1 means none. */
class PluginInstanceId
{
public:
    PluginInstanceId() = default;
    ~PluginInstanceId();

    PluginInstanceId (const PluginInstanceId&) = delete;
    PluginInstanceId& operator= (const PluginInstanceId&) = delete;

    /** Gives the held slot back, then takes a slot with the preference. */
    int acquire (int preferred);

    /** Gives a held slot back. */
    void release();

    bool isValid() const noexcept { return static_cast<unsigned> (getId()) <= 7u; }

    /** Safe to call on the audio thread while the message thread re-acquires. */
    int getId() const noexcept { return id.load (std::memory_order_relaxed); }

private:
    InstanceManager* instanceManager = nullptr;
    std::atomic<int> id { -1 };
};

/** Which analysers receive input: bit 2s for the first and bit 2s + 1 for the
    second channel of the instance in slot s. Written by the audio threads of
    every instance, read by every editor; each update is one atomic operation. */
extern std::atomic<uint32_t> channel_activity;

namespace channel_activity_set
{
    /** Bits of slot s for an instance with the given number of input channels. */
    void refresh_slot (int slot, int num_input_channels) noexcept;

    void clear_slot (int slot) noexcept;

    bool is_active (int analyser_index) noexcept;
}
