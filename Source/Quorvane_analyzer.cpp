#include "Quorvane_analyzer.h"

#include "vq_debugging/Logger.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Quorvane_analyzer shared_analyzers[16];

namespace
{
// Ticks fall on the first block boundary at or after this much audio time.
constexpr float tick_interval = 0.04f;

// The history reaches N plus the audio of one refresh interval; reserving this
// much up front keeps the audio thread from allocating in the common settings.
constexpr std::size_t reserved_history = 2 * 16384;

float level_db (float magnitude, float fallback)
{
    return magnitude > 0.0f ? std::max (20.0f * std::log10 (magnitude), fallback) : fallback;
}

//==============================================================================
// Curve columns

/** Bins first .. end - 1 (first = the previous run's end) share one column. */
struct Column_run
{
    int column;
    std::uint32_t end;
};

std::uint32_t bits_of (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

struct Column_key
{
    std::size_t bins = 0;
    std::uint32_t sample_rate_bits = 0;
    int width = 0;
    std::uint32_t lowest_frequency_bits = 0;

    bool operator== (const Column_key& other) const noexcept
    {
        return bins == other.bins && sample_rate_bits == other.sample_rate_bits && width == other.width
               && lowest_frequency_bits == other.lowest_frequency_bits;
    }
};

/** Truncation toward zero; positions outside the int range (and NaN, which
    compares false everywhere) go to the range ends instead of being undefined. */
int to_column (float x)
{
    constexpr float limit = 2147483648.0f; // 2^31
    if (x >= limit)
        return std::numeric_limits<int>::max();
    if (! (x > -limit))
        return std::numeric_limits<int>::min();
    return static_cast<int> (x);
}

/** A few slots of per-thread state; a new key takes the least recently used. */
template <typename Key, typename Value, std::size_t count>
class Lru_slots
{
public:
    /** The slot of key, and whether it already held key. */
    std::pair<Value&, bool> claim (const Key& key)
    {
        ++clock;
        Slot* victim = &slots[0];
        for (auto& slot : slots)
        {
            if (slot.used != 0 && slot.key == key)
            {
                slot.used = clock;
                return { slot.value, true };
            }
            if (slot.used < victim->used)
                victim = &slot;
        }
        victim->key = key;
        victim->used = clock;
        return { victim->value, false };
    }

private:
    struct Slot
    {
        Key key {};
        std::uint64_t used = 0; // 0: empty
        Value value {};
    };

    std::array<Slot, count> slots;
    std::uint64_t clock = 0;
};

/** The column runs of one layout; generation tells layouts apart even when
    a slot is reused for another one. */
struct Column_layout
{
    std::vector<Column_run> runs;
    std::uint64_t generation = 0;
};

/** 20 log10 of the merged magnitudes of the last curve made from one source
    vector in one layout. Between two frames, and between the filled and the
    plain average of the same frame, most of them repeat: a spectrum changes
    only at a tick, and a held peak hardly at all. A level is reused only for
    the very same float, so a stale entry costs a logarithm, never a wrong
    level. */
struct Level_memo
{
    std::vector<std::uint32_t> bits; // +0: no level stored
    std::vector<float> levels;
};

struct Memo_key
{
    std::uint64_t generation = 0;
    const float* source = nullptr;

    bool operator== (const Memo_key& other) const noexcept { return generation == other.generation && source == other.source; }
};

/** Everything a thread keeps between curves; threads never share or wait.
    All OpenGL contexts of the process may render on one thread, so the cache
    holds the layouts of several displays and the levels of every curve of
    two full displays (16 analysers, average and peaks). The memory stays
    bounded: a few hundred kilobytes at the usual sizes. */
class Curve_cache
{
public:
    const Column_layout& columns (std::size_t bins, float sample_rate, int width, float lowest_frequency)
    {
        auto [layout, found] = column_slots.claim ({ bins, bits_of (sample_rate), width, bits_of (lowest_frequency) });
        if (! found)
        {
            build (layout.runs, bins, sample_rate, width, lowest_frequency);
            layout.generation = ++generations;
        }
        return layout;
    }

    Level_memo& levels (const Column_layout& layout, const float* source)
    {
        auto& memo = level_slots.claim ({ layout.generation, source }).first;
        memo.bits.resize (layout.runs.size());
        memo.levels.resize (layout.runs.size());
        return memo;
    }

    std::vector<float> heights;

private:
    static void build (std::vector<Column_run>& runs, std::size_t bins, float sample_rate, int width, float lowest_frequency)
    {
        runs.clear();
        const float n = static_cast<float> (bins);
        const float w = static_cast<float> (width);

        for (std::size_t i = 0; i < bins; ++i)
        {
            const float f = static_cast<float> (i) * sample_rate * 0.5f / n;
            const int column = to_column (Quorvane_analyzer::frequency_to_x (f, sample_rate, w, lowest_frequency));
            const auto end = static_cast<std::uint32_t> (i + 1);

            if (! runs.empty() && runs.back().column == column)
                runs.back().end = end;
            else
                runs.push_back ({ column, end });
        }
    }

    Lru_slots<Column_key, Column_layout, 8> column_slots;
    Lru_slots<Memo_key, Level_memo, 64> level_slots;
    std::uint64_t generations = 0;
};

/** The merged magnitude of a run of bins, for its level: a bin-by-bin merge
    starts from the first bin and takes each further one that is larger
    (y < v). The result here has the same level: the same value when that is
    positive, NaN when the first bin is NaN (a NaN after it never wins), and
    otherwise a value of zero or below, all of which read as the bottom edge.
    available: how many values may be read from values onward. */
float merge_run (const float* values, std::size_t count, std::size_t available)
{
    // The sparse low end of the axis: one or two bins per column.
    if (count == 1)
        return values[0];
    if (count == 2)
        return values[0] < values[1] ? values[1] : values[0];

#if defined(__SSE2__)
    // maxps (v, acc) keeps acc when v is NaN, as y < v does. Runs of up to 8
    // bins (nearly all of them) take two masked loads and no loop, so the
    // varying run lengths cost no mispredicted branches.
    const __m128 head = _mm_set1_ps (values[0]);
    __m128 acc = head;
    if (count <= 8 && available >= 8)
    {
        const __m128i lane = _mm_setr_epi32 (0, 1, 2, 3);
        const __m128i limit = _mm_set1_epi32 (static_cast<int> (count));
        const __m128 low_mask = _mm_castsi128_ps (_mm_cmplt_epi32 (lane, limit));
        const __m128 high_mask = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_add_epi32 (lane, _mm_set1_epi32 (4)), limit));
        const __m128 low = _mm_or_ps (_mm_and_ps (low_mask, _mm_loadu_ps (values)), _mm_andnot_ps (low_mask, head));
        const __m128 high = _mm_or_ps (_mm_and_ps (high_mask, _mm_loadu_ps (values + 4)), _mm_andnot_ps (high_mask, head));
        acc = _mm_max_ps (high, _mm_max_ps (low, acc));
        count = 0;
    }

    std::size_t i = 1;
    for (; i + 4 <= count; i += 4)
        acc = _mm_max_ps (_mm_loadu_ps (values + i), acc);
    acc = _mm_max_ps (_mm_shuffle_ps (acc, acc, _MM_SHUFFLE (1, 0, 3, 2)), acc);
    acc = _mm_max_ps (_mm_shuffle_ps (acc, acc, _MM_SHUFFLE (2, 3, 0, 1)), acc);
    float y = _mm_cvtss_f32 (acc);
#else
    float y = values[0];
    std::size_t i = 1;
#endif

    for (; i < count; ++i)
        y = y < values[i] ? values[i] : y;
    return y;
}

thread_local Curve_cache curve_cache;
} // namespace

//==============================================================================
Quorvane_analyzer::Quorvane_analyzer()
{
    delay_line.reserve (reserved_history);
    set_buffer_size (2048);
}

Quorvane_analyzer::~Quorvane_analyzer() = default;

void Quorvane_analyzer::set_buffer_size (std::size_t n)
{
    // Everything is built before the lock is taken, so readers and the audio
    // thread are held off only for the swap; a failed allocation leaves the
    // analyser as it was.
    auto new_fft = std::make_unique<FftHelper> (n);
    std::vector<float> new_window (n, 0.0f);
    std::vector<float> new_current (n / 2, 0.0f);
    std::vector<float> new_averaged (n / 2, 0.0f);
    std::vector<float> new_peaks (n / 2, 0.0f);

    // Periodic Hann window scaled to sum to 1, in single precision.
    const float pi = 4.0f * std::atan (1.0f);
    const float size = static_cast<float> (n);
    for (std::size_t i = 0; i < n; ++i)
        new_window[i] = (std::cos ((size * 0.5f + static_cast<float> (i)) * (pi * 2.0f) / size) + 1.0f) / size;

    const juce::ScopedWriteLock write (data_lock);
    buffer_size = n;
    fft.swap (new_fft);
    window.swap (new_window);
    current_magnitudes.swap (new_current);
    averaged_magnitudes.swap (new_averaged);
    peak_magnitudes.swap (new_peaks);
}

void Quorvane_analyzer::reset_peaks()
{
    const juce::ScopedWriteLock write (data_lock);
    std::fill (peak_magnitudes.begin(), peak_magnitudes.end(), 0.0f);
}

std::size_t Quorvane_analyzer::get_buffer_size() const
{
    const juce::ScopedReadLock read (data_lock);
    return buffer_size;
}

std::vector<float> Quorvane_analyzer::get_current_magnitudes() const
{
    const juce::ScopedReadLock read (data_lock);
    return current_magnitudes;
}

std::vector<float> Quorvane_analyzer::get_averaged_magnitudes() const
{
    const juce::ScopedReadLock read (data_lock);
    return averaged_magnitudes;
}

std::vector<float> Quorvane_analyzer::get_peak_magnitudes() const
{
    const juce::ScopedReadLock read (data_lock);
    return peak_magnitudes;
}

void Quorvane_analyzer::process (const float* samples, std::size_t count)
{
    // A second feeder at the same moment drops its block rather than wait.
    if (feeding.exchange (true, std::memory_order_acquire))
        return;

    struct Leave
    {
        std::atomic<bool>& flag;
        ~Leave() { flag.store (false, std::memory_order_release); }
    } const leave { feeding };

    // Only the feeder let in touches the history and the clocks.
    delay_line.insert (delay_line.end(), samples, samples + count);

    const float t = static_cast<float> (count) / sample_rate.load (std::memory_order_relaxed);
    time_since_fft += t;
    time_since_tick += t;

    if (time_since_tick < tick_interval)
        return;

    // Never wait on the audio thread: when a reader or the message thread has
    // the lock, the tick waits for a later block (the clock keeps running).
    const juce::ScopedTryWriteLock write (data_lock);
    if (! write.isLocked())
        return;

    time_since_tick = 0.0f;
    decay_average();
    follow_floor();

    if (delay_line.size() < buffer_size || time_since_fft < refresh_interval.load (std::memory_order_relaxed))
        return;

    time_since_fft = 0.0f;

    delay_line.erase (delay_line.begin(), delay_line.end() - static_cast<std::ptrdiff_t> (buffer_size));
    VQ_ASSERT (delay_line.size() == buffer_size);

    // The transform's own input serves as the buffer of windowed samples.
    fft->forward_windowed (delay_line.data(), window.data());

    const auto sizeBefore = current_magnitudes.size();
    fft->get_magnitudes (current_magnitudes);
    VQ_ASSERT (sizeBefore == current_magnitudes.size());

    hold_peaks();
}

void Quorvane_analyzer::decay_average()
{
    const float time_constant = static_cast<float> (averaging.load (std::memory_order_relaxed)) * 0.1f * 25.0f;
    const auto d = static_cast<float> (std::exp (-1.0 / static_cast<double> (time_constant)));

    const auto n = averaged_magnitudes.size();
    juce::FloatVectorOperations::multiply (averaged_magnitudes.data(), d, n);
    juce::FloatVectorOperations::addWithMultiply (averaged_magnitudes.data(), current_magnitudes.data(), 2.0f * (1.0f - d), n);
}

void Quorvane_analyzer::follow_floor()
{
    const float peak_db = peak_max_db.load (std::memory_order_relaxed);
    const float lower = peak_db - 180.0f;
    const float upper = peak_db - 100.0f;

    // The spectra hold no NaN (see hold_peaks), so the vectorised search finds
    // the very value a first-of-ties scan would.
    float v = lower;
    if (! averaged_magnitudes.empty())
        v = level_db (juce::FloatVectorOperations::findMinimum (averaged_magnitudes.data(), averaged_magnitudes.size()), lower);

    const float target = juce::jlimit (lower, upper, v);
    const auto c = static_cast<float> (std::exp (-0.4));
    const float floor_db = auto_floor_db.load (std::memory_order_relaxed);

    // Falls are followed at once (smoothed); rises only beyond 6 dB.
    if (target > floor_db + 6.0f || target < floor_db)
        auto_floor_db.store ((1.0f - c) * target + c * floor_db, std::memory_order_relaxed);
}

void Quorvane_analyzer::hold_peaks()
{
    // A block holding NaN or infinity spreads it over every bin of its
    // transform; such bins count as silent, since a non-finite value would stay
    // in the average (and reach the floor and the display's range) for good.
    const auto n = current_magnitudes.size();
    float* current = current_magnitudes.data();
    float* peaks = peak_magnitudes.data();
    constexpr float largest_finite = std::numeric_limits<float>::max();
    std::size_t i = 0;

    // The largest held peak is found in the same pass. Peaks are never NaN
    // and never below +0, so the order of the comparisons cannot matter.
    float p = 0.0f;

#if defined(__SSE2__)
    // maxps (twice, peak) is exactly std::max (peak, twice): the peak stays on ties.
    const __m128 magnitude_bits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 limit = _mm_set1_ps (largest_finite);
    const __m128 two = _mm_set1_ps (2.0f);
    __m128 largest = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        const __m128 value = _mm_loadu_ps (current + i);
        const __m128 finite = _mm_cmple_ps (_mm_and_ps (value, magnitude_bits), limit);
        const __m128 magnitude = _mm_and_ps (value, finite);
        const __m128 peak = _mm_max_ps (_mm_mul_ps (two, magnitude), _mm_loadu_ps (peaks + i));
        _mm_storeu_ps (current + i, magnitude);
        _mm_storeu_ps (peaks + i, peak);
        largest = _mm_max_ps (peak, largest);
    }
    largest = _mm_max_ps (_mm_shuffle_ps (largest, largest, _MM_SHUFFLE (1, 0, 3, 2)), largest);
    largest = _mm_max_ps (_mm_shuffle_ps (largest, largest, _MM_SHUFFLE (2, 3, 0, 1)), largest);
    p = _mm_cvtss_f32 (largest);
#endif

    for (; i < n; ++i)
    {
        const float magnitude = std::fabs (current[i]) <= largest_finite ? current[i] : 0.0f;
        current[i] = magnitude;
        peaks[i] = std::max (peaks[i], 2.0f * magnitude);
        p = std::max (p, peaks[i]);
    }

    peak_max_db.store (juce::jlimit (-200.0f, 40.0f, level_db (p, -200.0f)), std::memory_order_relaxed);
}

//==============================================================================
Quorvane_analyzer::Vertices Quorvane_analyzer::get_average_curve (int width, int height, float min_db, float max_db,
                                                                   bool fill, float lowest_frequency) const
{
    const juce::ScopedReadLock read (data_lock);
    return make_curve (averaged_magnitudes, sample_rate.load (std::memory_order_relaxed), width, height, min_db, max_db,
                       fill, lowest_frequency);
}

Quorvane_analyzer::Vertices Quorvane_analyzer::get_peaks_curve (int width, int height, float min_db, float max_db,
                                                                 float lowest_frequency) const
{
    const juce::ScopedReadLock read (data_lock);
    return make_curve (peak_magnitudes, sample_rate.load (std::memory_order_relaxed), width, height, min_db, max_db,
                       false, lowest_frequency);
}

Quorvane_analyzer::Vertices Quorvane_analyzer::make_curve (const std::vector<float>& values, float sample_rate, int width,
                                                           int height, float min_db, float max_db, bool fill,
                                                           float lowest_frequency)
{
    Vertices curve;
    if (values.empty())
        return curve;

    auto& cache = curve_cache;
    const auto& layout = cache.columns (values.size(), sample_rate, width, lowest_frequency);
    const auto& runs = layout.runs;
    const auto points = runs.size();
    auto& memo = cache.levels (layout, values.data());
    auto& heights = cache.heights;
    heights.resize (points);

    // Plain pointers, so that the library calls in the loop do not make the
    // compiler fetch the thread's cache again for every point.
    const float* source = values.data();
    const std::size_t bins = values.size();
    const Column_run* run = runs.data();
    std::uint32_t* memo_bits = memo.bits.data();
    float* memo_levels = memo.levels.data();
    float* level = heights.data();

    // Merge and take levels first, then heights in a loop of their own, which
    // vectorises (IEEE division rounds alike in every lane).
    std::size_t first = 0;
    for (std::size_t r = 0; r < points; ++r)
    {
        const float v = merge_run (source + first, run[r].end - first, bins - first);
        first = run[r].end;

        level[r] = min_db;
        if (v > 0.0f)
        {
            if (memo_bits[r] != bits_of (v))
            {
                memo_bits[r] = bits_of (v);
                memo_levels[r] = 20.0f * std::log10 (v);
            }
            level[r] = std::max (memo_levels[r], min_db);
        }
    }

    const float h = static_cast<float> (height);
    for (std::size_t r = 0; r < points; ++r)
        level[r] = db_to_y (level[r], min_db, max_db, h);

    curve.resize (fill ? 2 * points : points);
    auto* point = curve.data();
    for (std::size_t r = 0; r < points; ++r)
    {
        const float x = static_cast<float> (run[r].column);
        if (fill)
            *point++ = { x, h };
        *point++ = { x, level[r] };
    }

    return curve;
}

float Quorvane_analyzer::frequency_to_x (float frequency, float sample_rate, float width, float lowest_frequency)
{
    if (frequency == 0.0f)
        return 0.0f;
    return (std::log (frequency) - std::log (lowest_frequency)) / (std::log (sample_rate * 0.5f) - std::log (lowest_frequency))
           * width;
}

float Quorvane_analyzer::x_to_frequency (float x, float sample_rate, float width, float lowest_frequency)
{
    const float e = x / width;
    return std::pow (lowest_frequency, 1.0f - e) * std::pow (2.0f, -e) * std::pow (sample_rate, e);
}

float Quorvane_analyzer::y_to_db (float y, float min_db, float max_db, float height)
{
    return (height - y) / height * (max_db - min_db) + min_db;
}
