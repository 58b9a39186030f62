#include "Quorvane_analyzer.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <thread>
#include <vector>

//==============================================================================
// Allocation counting for the audio-thread test: every operator new of this
// process goes through here; only the marked thread's are counted.
namespace
{
thread_local bool counting_allocations = false;
std::atomic<int> counted_allocations { 0 };

void* counted_new (std::size_t size)
{
    if (counting_allocations)
        counted_allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return counted_new (size); }
void* operator new[] (std::size_t size) { return counted_new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

struct AnalyzerTestAccess
{
    static juce::ReadWriteLock& lock (Quorvane_analyzer& a) { return a.data_lock; }
    static std::atomic<bool>& feeding (Quorvane_analyzer& a) { return a.feeding; }
};

namespace
{
constexpr int block_size = 512;

using Signal = std::function<float (std::size_t sample_index)>;

Signal silence()
{
    return [] (std::size_t) { return 0.0f; };
}

Signal sine (float frequency, float sample_rate, float amplitude = 1.0f)
{
    return [=] (std::size_t i) {
        return amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * static_cast<double> (i) / sample_rate));
    };
}

/** Deterministic white noise in -1 .. 1, the same for a given index. */
float noise_at (std::size_t i)
{
    auto x = static_cast<std::uint32_t> (i) * 2654435761u + 0x9e3779b9u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return static_cast<float> (x) / 2147483648.0f - 1.0f;
}

Signal noise (float amplitude = 1.0f)
{
    return [=] (std::size_t i) { return amplitude * noise_at (i); };
}

std::vector<float> block_of (const Signal& signal, std::size_t first, std::size_t count)
{
    std::vector<float> block (count);
    for (std::size_t i = 0; i < count; ++i)
        block[i] = signal (first + i);
    return block;
}

struct Snapshot
{
    std::vector<float> current, averaged, peaks;
    float floor_db = 0.0f, peak_db = 0.0f;
};

Snapshot snapshot_of (const Quorvane_analyzer& a)
{
    return { a.get_current_magnitudes(), a.get_averaged_magnitudes(), a.get_peak_magnitudes(),
             a.auto_floor_db.load(), a.peak_max_db.load() };
}

/** trace[0] is the state before the first block, trace[b] after block b. */
using Trace = std::vector<Snapshot>;

bool all_zero (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

/** The blocks after which the chosen part of the state differs from the block before. */
std::vector<int> changed_at (const Trace& trace, std::vector<float> Snapshot::*member)
{
    std::vector<int> blocks;
    for (std::size_t b = 1; b < trace.size(); ++b)
        if (trace[b].*member != trace[b - 1].*member)
            blocks.push_back (static_cast<int> (b));
    return blocks;
}

std::vector<int> every (int step, int first, int last)
{
    std::vector<int> blocks;
    for (int b = first; b <= last; b += step)
        blocks.push_back (b);
    return blocks;
}

float decay_for (std::size_t averaging)
{
    return static_cast<float> (std::exp (-1.0 / static_cast<double> (static_cast<float> (averaging) * 0.1f * 25.0f)));
}

/** averaged at a tick = previous average decayed plus the latest transform. */
void expect_average_step (const Snapshot& before, const Snapshot& after, float d)
{
    ASSERT_EQ (before.averaged.size(), after.averaged.size());
    for (std::size_t i = 0; i < after.averaged.size(); ++i)
        ASSERT_FLOAT_EQ (after.averaged[i], before.averaged[i] * d + before.current[i] * (2.0f * (1.0f - d))) << "bin " << i;
}

/** The branches the floor step took over a trace. held: a target above the
    floor, but by no more than 6 dB, left it where it was. The target kinds
    count only ticks whose quietest bin is above zero. */
struct Floor_branches
{
    bool rose = false, held = false, fell = false;
    bool target_at_upper = false, target_at_lower = false, target_free = false;
};

/** Checks the floor and the peak level after every block against their
    formulas, for 512-sample blocks at 44.1 kHz with N = 2048 and 40 ms
    refresh: a tick, and with it a transform, at every fourth block. The floor
    step of a tick sees the average that tick made and the peak level of the
    transform before; the transform then sets the peak level from the held
    peaks. Answers which branches the floor took. */
Floor_branches expect_floor_and_peak_steps (const Trace& t)
{
    const auto c = static_cast<float> (std::exp (-0.4));
    Floor_branches seen;

    for (std::size_t b = 1; b < t.size(); ++b)
    {
        const auto& before = t[b - 1];
        const auto& after = t[b];

        if (b % 4 != 0)
        {
            EXPECT_EQ (after.floor_db, before.floor_db) << "block " << b;
            EXPECT_EQ (after.peak_db, before.peak_db) << "block " << b;
            continue;
        }

        const float lower = before.peak_db - 180.0f;
        const float upper = before.peak_db - 100.0f;
        const float m = *std::min_element (after.averaged.begin(), after.averaged.end());
        const float v = m > 0.0f ? std::max (20.0f * std::log10 (m), lower) : lower;
        const float target = juce::jlimit (lower, upper, v);
        if (m > 0.0f)
        {
            seen.target_at_upper |= target == upper;
            seen.target_at_lower |= target == lower;
            seen.target_free |= target != upper && target != lower;
        }

        float expected_floor = before.floor_db;
        if (target > before.floor_db + 6.0f || target < before.floor_db)
        {
            expected_floor = (1.0f - c) * target + c * before.floor_db;
            (target < before.floor_db ? seen.fell : seen.rose) = true;
        }
        else
        {
            seen.held |= target > before.floor_db;
        }
        EXPECT_FLOAT_EQ (after.floor_db, expected_floor) << "block " << b;

        const float p = *std::max_element (after.peaks.begin(), after.peaks.end());
        const float peak_db = juce::jlimit (-200.0f, 40.0f, p > 0.0f ? std::max (20.0f * std::log10 (p), -200.0f) : -200.0f);
        EXPECT_FLOAT_EQ (after.peak_db, peak_db) << "block " << b;
    }
    return seen;
}

//==============================================================================
struct Edge_case
{
    const char* name;
    float sample_rate;
    std::size_t buffer_size;
    float refresh;
    std::size_t averaging;
    int blocks;
    Signal signal;
    std::function<void (Quorvane_analyzer&, int block, Signal& signal)> before_block;
    std::function<void (const Trace&)> check;
};

void PrintTo (const Edge_case& c, std::ostream* os) { *os << c.name; }

class AnalyzerEdgeCase : public ::testing::TestWithParam<Edge_case>
{
};

TEST_P (AnalyzerEdgeCase, Behaves)
{
    const auto& c = GetParam();
    Quorvane_analyzer a;
    a.sample_rate = c.sample_rate;
    a.refresh_interval = c.refresh;
    a.averaging = c.averaging;
    if (c.buffer_size != 2048)
        a.set_buffer_size (c.buffer_size);

    Signal signal = c.signal;
    Trace trace { snapshot_of (a) };
    std::size_t fed = 0;
    for (int b = 1; b <= c.blocks; ++b)
    {
        if (c.before_block)
            c.before_block (a, b, signal);
        const auto block = block_of (signal, fed, block_size);
        a.process (block.data(), block.size());
        fed += block.size();
        trace.push_back (snapshot_of (a));
    }
    c.check (trace);
}

const float c_floor = static_cast<float> (std::exp (-0.4));

const Edge_case edge_cases[] = {
    { "TickGridAt44100", 44100.0f, 2048, 0.04f, 1, 40, noise(), nullptr,
      [] (const Trace& t) {
          // Ticks at every fourth block (46.4 ms), each with a transform once
          // 2048 samples are stored, the first at block 4.
          EXPECT_EQ (changed_at (t, &Snapshot::current), every (4, 4, 40));
          EXPECT_EQ (changed_at (t, &Snapshot::peaks), every (4, 4, 40));
          // A transform reaches the average at the next tick.
          EXPECT_EQ (changed_at (t, &Snapshot::averaged), every (4, 8, 40));
          for (int b = 0; b < 4; ++b)
          {
              EXPECT_TRUE (all_zero (t[b].current) && all_zero (t[b].averaged) && all_zero (t[b].peaks)) << b;
              EXPECT_EQ (t[b].floor_db, -192.0f) << b;
              EXPECT_EQ (t[b].peak_db, -12.0f) << b;
          }
          EXPECT_EQ (t[4].floor_db, -192.0f); // the tick's floor step saw the old peak level
          EXPECT_NE (t[4].peak_db, -12.0f);
          for (int b = 8; b <= 40; b += 4)
              expect_average_step (t[b - 4], t[b], decay_for (1));
          for (int b = 1; b <= 40; ++b)
              if (b % 4 != 0)
                  EXPECT_TRUE (t[b].floor_db == t[b - 1].floor_db && t[b].peak_db == t[b - 1].peak_db) << b;
      } },

    { "Silence", 44100.0f, 2048, 0.04f, 1, 40, silence(), nullptr,
      [] (const Trace& t) {
          for (const auto& s : t)
              EXPECT_TRUE (all_zero (s.current) && all_zero (s.averaged) && all_zero (s.peaks));
          EXPECT_EQ (t[3].peak_db, -12.0f);
          EXPECT_EQ (t[4].peak_db, -200.0f);
          EXPECT_EQ (t[4].floor_db, -192.0f);
          // From then on the target is -380 and the floor falls toward it at every tick.
          float expected = -192.0f;
          for (int b = 5; b <= 40; ++b)
          {
              if (b % 4 == 0)
                  expected = (1.0f - c_floor) * -380.0f + c_floor * expected;
              EXPECT_FLOAT_EQ (t[b].floor_db, expected) << b;
          }
          EXPECT_LT (t[40].floor_db, -370.0f);
          EXPECT_GT (t[40].floor_db, -380.0f);
      } },

    { "BinCentreSineAt48k", 48000.0f, 4096, 0.04f, 1, 120, sine (1500.0f, 48000.0f), nullptr,
      [] (const Trace& t) {
          // 4096 samples take 8 blocks; ticks fall on every fourth block at 48 kHz too.
          EXPECT_TRUE (all_zero (t[7].peaks));
          EXPECT_EQ (changed_at (t, &Snapshot::peaks).front(), 8);
          ASSERT_EQ (t[8].peaks.size(), 2048u);
          EXPECT_NEAR (t[8].current[128], 0.5f, 1e-4f);
          EXPECT_NEAR (t[8].peaks[128], 1.0f, 1e-4f);
          EXPECT_NEAR (t[8].peak_db, 0.0f, 1e-3f);
          // The window's neighbours of a bin-centred tone, and nothing elsewhere.
          EXPECT_NEAR (t[8].peaks[127], 0.5f, 1e-4f);
          EXPECT_NEAR (t[8].peaks[129], 0.5f, 1e-4f);
          for (std::size_t i = 0; i < t[8].peaks.size(); ++i)
              if (i < 127 || i > 129)
                  ASSERT_LT (t[8].peaks[i], 1e-4f) << i;
          // The average approaches 1 tick by tick.
          EXPECT_EQ (t[8].averaged[128], 0.0f);
          EXPECT_NEAR (t[12].averaged[128], 1.0f - decay_for (1), 1e-4f);
          for (int b = 16; b <= 120; b += 4)
              EXPECT_GE (t[b].averaged[128], t[b - 4].averaged[128]) << b;
          EXPECT_NEAR (t[120].averaged[128], 1.0f, 1e-3f);
      } },

    { "Refresh200ms", 44100.0f, 2048, 0.2f, 1, 64, noise(), nullptr,
      [] (const Trace& t) {
          // 40 ms ticks every fourth block; a transform at every fifth tick (232 ms).
          EXPECT_EQ (changed_at (t, &Snapshot::current), (std::vector<int> { 20, 40, 60 }));
          EXPECT_EQ (changed_at (t, &Snapshot::averaged), every (4, 24, 64));
          // Between transforms the average keeps taking in the same magnitudes.
          for (int b = 24; b <= 64; b += 4)
              expect_average_step (t[b - 4], t[b], decay_for (1));
      } },

    { "GrowTo16384With4096Stored", 44100.0f, 2048, 0.2f, 1, 52, noise(),
      [] (Quorvane_analyzer& a, int block, Signal&) {
          // The transform at block 20 leaves 2048 samples; 4 blocks later 4096 are stored.
          if (block == 25)
          {
              EXPECT_FALSE (all_zero (a.get_peak_magnitudes()));
              a.set_buffer_size (16384);
              EXPECT_EQ (a.get_buffer_size(), 16384u);
              for (const auto& v : { a.get_current_magnitudes(), a.get_averaged_magnitudes(), a.get_peak_magnitudes() })
              {
                  EXPECT_EQ (v.size(), 8192u);
                  EXPECT_TRUE (all_zero (v));
              }
          }
      },
      [] (const Trace& t) {
          // 12288 more samples are needed: 24 blocks, so block 48 (a tick) transforms.
          for (int b = 25; b < 48; ++b)
              EXPECT_TRUE (all_zero (t[b].current) && all_zero (t[b].averaged) && all_zero (t[b].peaks)) << b;
          EXPECT_FALSE (all_zero (t[48].current));
          EXPECT_EQ (t[48].current.size(), 8192u);
      } },

    { "ResetPeaks", 44100.0f, 2048, 0.04f, 1, 20, noise(),
      [] (Quorvane_analyzer& a, int block, Signal& signal) {
          // From block 13 on the input is 40 dB quieter, so the transform at
          // block 16 sees only the quiet signal.
          if (block == 13)
              signal = noise (0.01f);
          if (block == 14)
          {
              const float held_db = a.peak_max_db;
              a.reset_peaks();
              EXPECT_TRUE (all_zero (a.get_peak_magnitudes()));
              EXPECT_EQ (a.peak_max_db.load(), held_db);
          }
      },
      [] (const Trace& t) {
          EXPECT_EQ (t[14].peak_db, t[13].peak_db);
          EXPECT_EQ (t[15].peak_db, t[13].peak_db);
          EXPECT_TRUE (all_zero (t[15].peaks));
          // The next transform (block 16) holds only the quieter signal: 40 dB down.
          EXPECT_FALSE (all_zero (t[16].peaks));
          EXPECT_LT (t[16].peak_db, t[13].peak_db - 30.0f);
          EXPECT_GT (t[16].peak_db, t[13].peak_db - 50.0f);
      } },

    { "FloorRisesBySmoothedStepsThenFollowsTheFall", 44100.0f, 2048, 0.04f, 1, 320, noise(),
      [] (Quorvane_analyzer&, int block, Signal& signal) {
          if (block == 81)
              signal = silence();
      },
      [] (const Trace& t) {
          const auto seen = expect_floor_and_peak_steps (t);
          // Noise keeps the quietest bin far above peak - 100 dB, so the floor
          // climbs toward that limit in smoothed steps and stops within 6 dB
          // of it. Once the input stops, the average decays through the range
          // to below peak - 180 dB and the floor follows it down.
          EXPECT_TRUE (seen.rose && seen.held && seen.fell);
          EXPECT_TRUE (seen.target_at_upper && seen.target_free && seen.target_at_lower);
          EXPECT_GT (t[8].floor_db, -192.0f);
          EXPECT_GE (t[80].floor_db, t[80].peak_db - 106.0f);
          EXPECT_LE (t[80].floor_db, t[80].peak_db - 100.0f);
          EXPECT_LT (t[320].floor_db, t[320].peak_db - 170.0f);
      } },

    { "PeakLevelAbove40dBIsHeldAt40", 44100.0f, 2048, 0.04f, 1, 80, noise (10000.0f), nullptr,
      [] (const Trace& t) {
          const auto seen = expect_floor_and_peak_steps (t);
          for (int b = 4; b <= 80; b += 4)
          {
              const auto& peaks = t[(std::size_t) b].peaks;
              EXPECT_GT (*std::max_element (peaks.begin(), peaks.end()), 100.0f) << b; // above +40 dB
              EXPECT_EQ (t[(std::size_t) b].peak_db, 40.0f) << b;
          }
          // The floor's limit follows the clamped level: 40 - 100 dB.
          EXPECT_TRUE (seen.rose && seen.held && seen.target_at_upper);
          EXPECT_GE (t[80].floor_db, -66.0f);
          EXPECT_LE (t[80].floor_db, -60.0f);
      } },

    { "Averaging8", 44100.0f, 2048, 0.2f, 8, 64, noise(), nullptr,
      [] (const Trace& t) {
          const float d = decay_for (8);
          EXPECT_NEAR (d, std::exp (-0.05f), 1e-7f);
          for (int b = 24; b <= 64; b += 4)
              expect_average_step (t[b - 4], t[b], d);
          // The averaging-1 decay would not explain the steps.
          const float d1 = decay_for (1);
          EXPECT_NE (t[28].averaged[10], t[24].averaged[10] * d1 + t[24].current[10] * (2.0f * (1.0f - d1)));
      } },
};

INSTANTIATE_TEST_SUITE_P (Cases, AnalyzerEdgeCase, ::testing::ValuesIn (edge_cases),
                          [] (const ::testing::TestParamInfo<Edge_case>& info) { return std::string (info.param.name); });

//==============================================================================
/** Magnitudes of bins 0 .. N/2 - 1 of the periodic-Hann-windowed samples
    (window summing to 1), by a plain double-precision DFT. */
std::vector<double> reference_magnitudes (const std::vector<float>& samples)
{
    const auto n = samples.size();
    const double two_pi = 2.0 * juce::MathConstants<double>::pi;
    std::vector<double> windowed (n);
    std::vector<std::complex<double>> twiddle (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        windowed[i] = samples[i] * (1.0 - std::cos (two_pi * static_cast<double> (i) / static_cast<double> (n))) / static_cast<double> (n);
        twiddle[i] = std::polar (1.0, -two_pi * static_cast<double> (i) / static_cast<double> (n));
    }

    std::vector<double> magnitudes (n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
    {
        std::complex<double> sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += windowed[i] * twiddle[(k * i) % n];
        magnitudes[k] = std::abs (sum);
    }
    return magnitudes;
}

void expect_matches_reference (const std::vector<float>& actual, const std::vector<float>& samples)
{
    const auto expected = reference_magnitudes (samples);
    ASSERT_EQ (actual.size(), expected.size());
    const double largest = *std::max_element (expected.begin(), expected.end());
    int compared = 0;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        if (expected[k] < largest * 1e-3)
            continue;
        ++compared;
        ASSERT_NEAR (actual[k], expected[k], expected[k] * 1e-4) << "bin " << k;
    }
    EXPECT_GT (compared, static_cast<int> (expected.size()) / 2);
}

class AnalyzerTransform : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P (AnalyzerTransform, MatchesDoublePrecisionDftOfWindowedNoise)
{
    const std::size_t n = GetParam();
    Quorvane_analyzer a;
    a.set_buffer_size (n);
    const auto samples = block_of (noise(), 12345, n);
    // Fed in blocks; the transform happens at the tick that completes the history.
    for (std::size_t i = 0; i < n; i += block_size)
        a.process (samples.data() + i, block_size);
    expect_matches_reference (a.get_current_magnitudes(), samples);
}

INSTANTIATE_TEST_SUITE_P (Lengths, AnalyzerTransform, ::testing::Values<std::size_t> (2048, 4096));

//==============================================================================
enum class Held_side
{
    read,
    write
};

void PrintTo (Held_side side, std::ostream* os) { *os << (side == Held_side::read ? "read side held" : "write side held"); }

class AnalyzerLockBusy : public ::testing::TestWithParam<Held_side>
{
};

TEST_P (AnalyzerLockBusy, PostponesTickToFirstLaterCall)
{
    Quorvane_analyzer a;
    auto& lock = AnalyzerTestAccess::lock (a);
    const auto signal = noise();

    std::promise<void> held, release;
    auto release_future = release.get_future();
    std::thread holder ([&] {
        if (GetParam() == Held_side::read)
            lock.enterRead();
        else
            lock.enterWrite();
        held.set_value();
        release_future.wait();
        if (GetParam() == Held_side::read)
            lock.exitRead();
        else
            lock.exitWrite();
    });
    held.get_future().wait();

    // Six blocks: a tick is due from the fourth on, but the lock is busy.
    for (int b = 0; b < 6; ++b)
    {
        const auto block = block_of (signal, static_cast<std::size_t> (b) * block_size, block_size);
        a.process (block.data(), block.size()); // must return without waiting
    }
    release.set_value();
    holder.join();

    EXPECT_TRUE (all_zero (a.get_current_magnitudes()));
    EXPECT_EQ (a.peak_max_db.load(), -12.0f);

    // One more sample: the postponed tick runs now, with the newest 2048
    // samples, which the blocks appended while the lock was busy.
    const auto last = block_of (signal, 6 * block_size, 1);
    a.process (last.data(), 1);
    const auto history = block_of (signal, 6 * block_size + 1 - 2048, 2048);
    expect_matches_reference (a.get_current_magnitudes(), history);

    // The tick clock restarted at that call: the next tick is four blocks later.
    std::size_t fed = 6 * block_size + 1;
    for (int b = 1; b <= 4; ++b)
    {
        const auto before = a.get_averaged_magnitudes();
        const auto block = block_of (signal, fed, block_size);
        a.process (block.data(), block.size());
        fed += block.size();
        EXPECT_EQ (a.get_averaged_magnitudes() != before, b == 4) << b;
    }
}

INSTANTIATE_TEST_SUITE_P (Sides, AnalyzerLockBusy, ::testing::Values (Held_side::read, Held_side::write),
                          [] (const ::testing::TestParamInfo<Held_side>& info) {
                              return std::string (info.param == Held_side::read ? "Read" : "Write");
                          });

//==============================================================================
TEST (Analyzer, ProcessDoesNotAllocateOnceTheHistoryHasGrown)
{
    for (const std::size_t n : { std::size_t (2048), std::size_t (16384) })
    {
        Quorvane_analyzer a;
        a.sample_rate = 48000.0f;
        a.set_buffer_size (n);
        const auto block = block_of (noise(), 0, block_size);
        for (int b = 0; b < 200; ++b)
            a.process (block.data(), block.size());

        counted_allocations = 0;
        counting_allocations = true;
        for (int b = 0; b < 400; ++b)
            a.process (block.data(), block.size());
        counting_allocations = false;
        EXPECT_EQ (counted_allocations.load(), 0) << "N = " << n;
        EXPECT_FALSE (all_zero (a.get_averaged_magnitudes()));
    }
}

TEST (Analyzer, NonFiniteInputDoesNotStayInTheSpectra)
{
    Quorvane_analyzer a;
    std::vector<float> block (block_size, 0.5f);
    block[100] = std::numeric_limits<float>::quiet_NaN();
    block[200] = std::numeric_limits<float>::infinity();
    for (int b = 0; b < 8; ++b)
        a.process (block.data(), block.size());

    const auto loud = block_of (sine (1000.0f, 44100.0f), 0, 2048);
    for (int b = 0; b < 40; ++b)
        a.process (loud.data() + (b % 4) * block_size, block_size);

    for (const auto& v : { a.get_current_magnitudes(), a.get_averaged_magnitudes(), a.get_peak_magnitudes() })
        EXPECT_TRUE (std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_TRUE (std::isfinite (a.auto_floor_db.load()));
    EXPECT_GT (a.peak_max_db.load(), -10.0f);
    const auto averaged = a.get_averaged_magnitudes();
    EXPECT_GT (*std::max_element (averaged.begin(), averaged.end()), 0.5f);
}

TEST (Analyzer, SharedTableHoldsSixteenDefaultAnalysers)
{
    EXPECT_EQ (std::size (shared_analyzers), 16u);
    for (const auto& a : shared_analyzers)
    {
        EXPECT_EQ (a.get_buffer_size(), 2048u);
        EXPECT_EQ (a.sample_rate.load(), 44100.0f);
        EXPECT_EQ (a.averaging.load(), 1u);
        EXPECT_EQ (a.refresh_interval.load(), 0.04f);
        EXPECT_EQ (a.get_averaged_magnitudes().size(), 1024u);
    }
}

TEST (Analyzer, WindowIsPeriodicHannSummingToOne)
{
    // A constant input shows the window's sum in bin 0 and its shape in bins 1.
    for (const std::size_t n : { std::size_t (2048), std::size_t (16384) })
    {
        Quorvane_analyzer a;
        a.set_buffer_size (n);
        const std::vector<float> ones (n, 1.0f);
        a.process (ones.data(), ones.size());
        const auto current = a.get_current_magnitudes();
        EXPECT_NEAR (current[0], 1.0f, 1e-5f);
        EXPECT_NEAR (current[1], 0.5f, 1e-5f);
        EXPECT_LT (current[2], 1e-5f);
    }
}

TEST (Analyzer, ThreadsMeetWithoutHarm)
{
    // An audio thread, a render thread and the message thread on one analyser.
    Quorvane_analyzer a;
    a.sample_rate = 48000.0f;
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        const auto block = block_of (noise(), 0, block_size);
        for (int b = 0; b < 3000; ++b)
            a.process (block.data(), block.size());
        done = true;
    });
    std::thread render ([&] {
        while (! done)
        {
            const auto curve = a.get_average_curve (800, 400, -192.0f, -12.0f, true, 10.0f);
            ASSERT_EQ (curve.size() % 2, 0u);
            const auto peaks = a.get_peaks_curve (800, 400, -192.0f, -12.0f, 10.0f);
            ASSERT_LE (peaks.size(), 8192u);
        }
    });
    const std::size_t sizes[] = { 2048, 4096, 8192, 16384 };
    for (int i = 0; ! done; ++i)
    {
        a.set_buffer_size (sizes[i % 4]);
        a.reset_peaks();
        a.averaging = static_cast<std::size_t> (1 + i % 8);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audio.join();
    render.join();
    EXPECT_EQ (a.get_averaged_magnitudes().size(), a.get_buffer_size() / 2);
}

TEST (Analyzer, ABlockThatFindsAnotherFeederInsideIsDropped)
{
    Quorvane_analyzer a;
    const std::vector<float> ones (2048, 1.0f);

    // Another feeder is inside: the block neither waits nor reaches the history.
    AnalyzerTestAccess::feeding (a) = true;
    a.process (ones.data(), ones.size());
    EXPECT_TRUE (all_zero (a.get_current_magnitudes()));

    // Once it has left, the same block is taken and transformed.
    AnalyzerTestAccess::feeding (a) = false;
    a.process (ones.data(), ones.size());
    EXPECT_NEAR (a.get_current_magnitudes()[0], 1.0f, 1e-5f);
    EXPECT_FALSE (AnalyzerTestAccess::feeding (a).load());
}

TEST (Analyzer, TwoAudioThreadsFeedingOneAnalyserTakeTurns)
{
    // While a state load moves instances between slots, the instance that left
    // a slot and the one that took it can feed its analysers at the same time.
    Quorvane_analyzer a;
    a.sample_rate = 48000.0f;
    std::atomic<int> running { 2 };

    const auto feed = [&] (float amplitude) {
        const auto block = block_of (noise (amplitude), 0, block_size);
        for (int b = 0; b < 3000; ++b)
            a.process (block.data(), block.size());
        running.fetch_sub (1);
    };
    std::thread first (feed, 1.0f);
    std::thread second (feed, 0.5f);
    std::thread render ([&] {
        while (running.load() > 0)
        {
            const auto curve = a.get_average_curve (800, 400, -192.0f, -12.0f, false, 10.0f);
            ASSERT_LE (curve.size(), 1024u);
        }
    });
    first.join();
    second.join();
    render.join();

    const auto averaged = a.get_averaged_magnitudes();
    ASSERT_EQ (averaged.size(), 1024u);
    EXPECT_TRUE (std::all_of (averaged.begin(), averaged.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_FALSE (all_zero (averaged));
    EXPECT_FALSE (AnalyzerTestAccess::feeding (a).load());
}
} // namespace

TEST (FftHelperLength, TinyAndOutOfRangeLengths)
{
    // No transform at all, and a single point: the output stays in shape.
    FftHelper none (0);
    std::vector<float> magnitudes { 1.0f };
    none.forward ({ 1.0f, 2.0f });
    none.get_magnitudes (magnitudes);
    EXPECT_TRUE (magnitudes.empty());

    FftHelper one (1);
    EXPECT_EQ (one.forward ({ 3.0f, 4.0f })[0], FftHelper::Complex (3.0f, 0.0f));

    EXPECT_THROW (FftHelper (std::size_t (1) << 31), std::length_error);
}

TEST (Analyzer, DegenerateLengthsKeepWorking)
{
    for (const std::size_t n : { std::size_t (0), std::size_t (1), std::size_t (3) })
    {
        Quorvane_analyzer a;
        a.set_buffer_size (n);
        const auto block = block_of (noise(), 0, block_size);
        for (int b = 0; b < 12; ++b)
            a.process (block.data(), block.size());
        EXPECT_EQ (a.get_averaged_magnitudes().size(), n / 2);

        // Every transform sees the same newest n samples (the tail of the
        // repeated block). Without a bin nothing is held and the level is the
        // -200 dB fallback; N = 3 holds its one bin, twice its magnitude.
        const auto bins = reference_magnitudes (block_of (noise(), block_size - n, n));
        const double held = bins.empty() ? 0.0 : 2.0 * bins[0];
        if (n >= 2)
            ASSERT_GT (held, 1e-3);
        const float expected_db = held > 0.0 ? static_cast<float> (20.0 * std::log10 (held)) : -200.0f;
        EXPECT_NEAR (a.peak_max_db.load(), expected_db, 1e-3f) << "N = " << n;
        EXPECT_TRUE (std::isfinite (a.auto_floor_db.load()));
        EXPECT_EQ (a.get_average_curve (800, 400, -192.0f, -12.0f, true, 10.0f).size(), 2 * (n / 2));
    }
}
