#pragma once

#include "FftHelper.h"
#include "UI/GLGraphics.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

/** The analysis of one audio channel: windowed real transforms of the newest
    N samples, their exponential average, a peak hold, and two levels (a
    smoothed floor and the highest held peak) for the display's automatic range.

    Threads:
    - the owning instance's audio thread calls process(); it never waits for
      data_lock and postpones its 40 ms tick when the lock is busy. One feeder
      is let in at a time: while a state load moves instances between slots,
      the audio thread of the instance that left a slot can still be inside
      its last block there when the newcomer's first block arrives; the
      block that finds another one being fed is dropped instead of waiting;
    - the message thread calls set_buffer_size() and reset_peaks() and writes
      the settings;
    - render threads read curves under the shared side of data_lock.

    Settings are public atomics, set and read directly with relaxed ordering
    (each value stands alone): averaging, refresh_interval and sample_rate are
    written by the display and read by the audio thread; auto_floor_db and
    peak_max_db are written by the tick and read without the lock by the
    display's automatic range. */
class Quorvane_analyzer
{
public:
    using Vertices = quillet::GLGraphics::Vertices;

    /** N = 2048 at 44100 Hz, all spectra zero. */
    Quorvane_analyzer();
    ~Quorvane_analyzer();

    Quorvane_analyzer (const Quorvane_analyzer&) = delete;
    Quorvane_analyzer& operator= (const Quorvane_analyzer&) = delete;

    /** Feeds count new samples of this analyser's channel (audio thread). */
    void process (const float* samples, std::size_t count);

    /** Changes the transform length to n and restarts the three spectra at
        zero; the sample history and the levels are kept. */
    void set_buffer_size (std::size_t n);

    /** Clears the peak hold; peak_max_db follows at the next transform. */
    void reset_peaks();

    std::size_t get_buffer_size() const;

    /** Copies taken under the shared side of the lock. */
    std::vector<float> get_current_magnitudes() const;
    std::vector<float> get_averaged_magnitudes() const;
    std::vector<float> get_peak_magnitudes() const;

    /** The averaged spectrum as screen points (see make_curve), with this
        analyser's sample rate, read under the shared side of the lock. */
    Vertices get_average_curve (int width, int height, float min_db, float max_db, bool fill, float lowest_frequency) const;

    /** The peak hold as screen points, never filled. */
    Vertices get_peaks_curve (int width, int height, float min_db, float max_db, float lowest_frequency) const;

    /** Bin magnitudes to points over a logarithmic frequency axis
        (x = 0 at lowest_frequency, x = width at half the sample rate, whole
        pixel columns; bins sharing a column keep their largest magnitude) and
        a dB axis (y = 0 at max_db, y = height at min_db, no clamp above).
        With fill, every point is preceded by (x, height) for a triangle strip.

        The column of each bin depends only on the bin count, sample rate,
        width and lowest frequency; they are computed once per combination
        (per calling thread, a few combinations kept) with exactly the float
        operations of frequency_to_x. Columns beyond the int range, and those
        of a NaN position, are clamped to the range ends. */
    static Vertices make_curve (const std::vector<float>& values, float sample_rate, int width, int height,
                                float min_db, float max_db, bool fill, float lowest_frequency);

    static float frequency_to_x (float frequency, float sample_rate, float width, float lowest_frequency);
    static float x_to_frequency (float x, float sample_rate, float width, float lowest_frequency);
    static float db_to_y (float db, float min_db, float max_db, float height)
    {
        return height - (db - min_db) / (max_db - min_db) * height;
    }

    static float y_to_db (float y, float min_db, float max_db, float height);

private:
    void decay_average();
    void follow_floor();
    void hold_peaks();

    std::unique_ptr<FftHelper> fft;
    std::vector<float> window;
    std::vector<float> delay_line;
    std::vector<float> current_magnitudes;
    std::vector<float> averaged_magnitudes;
    std::vector<float> peak_magnitudes;

    /** Guards fft, window, buffer_size and the three spectra. */
    mutable juce::ReadWriteLock data_lock;
    std::size_t buffer_size = 2048;

public:
    /** Averaging factor, 1 to 8: the average's time constant is 100 ms times it. */
    std::atomic<std::size_t> averaging { 1 };
    /** Minimum audio time between two transforms, seconds. */
    std::atomic<float> refresh_interval { 0.04f };

private:
    // Touched only by the feeder inside process() (see feeding), so they
    // need no lock.
    float time_since_fft = 0.0f;
    float time_since_tick = 0.0f;

    /** Set while a feeder is inside process(). Unlike the settings it hands
        the history and the clocks from one feeder to the next, so it is taken
        with acquire and given back with release ordering. */
    std::atomic<bool> feeding { false };

public:
    /** Rate of the fed audio, Hz. */
    std::atomic<float> sample_rate { 44100.0f };
    /** Smoothed level of the quietest averaged bin, dB. */
    std::atomic<float> auto_floor_db { -192.0f };
    /** Level of the highest held peak, dB, within -200 .. 40. */
    std::atomic<float> peak_max_db { -12.0f };

private:
    friend struct AnalyzerTestAccess;
};

/** The process-wide table: analyser s * 2 + c belongs to channel c of the
    instance in slot s. Built at module load, never resized. */
extern Quorvane_analyzer shared_analyzers[16];
