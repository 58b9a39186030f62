#include "FftHelper.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert (sizeof (FftHelper::Complex) == sizeof (fftwf_complex),
               "std::complex<float> and fftwf_complex share their layout");

std::mutex& FftHelper::planner_mutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace
{
// FFTW takes the length as an int.
std::size_t checked_length (std::size_t n)
{
    if (n > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        throw std::length_error ("FftHelper: transform length beyond FFTW's range");
    return n;
}
} // namespace

FftHelper::FftHelper (std::size_t n)
    : size (checked_length (n)),
      input (n),
      output (n / 2 + 2)
{
    if (n == 0)
        return;

    // FFTW_ESTIMATE plans without running trial transforms, so the planner
    // never writes into the buffers and costs next to nothing at start-up.
    {
        const std::lock_guard<std::mutex> planner (planner_mutex());
        plan = fftwf_plan_dft_r2c_1d (static_cast<int> (n),
                                      input.data(),
                                      reinterpret_cast<fftwf_complex*> (output.data()),
                                      FFTW_ESTIMATE);
    }

    if (plan == nullptr)
        throw std::bad_alloc();
}

FftHelper::~FftHelper()
{
    if (plan != nullptr)
    {
        const std::lock_guard<std::mutex> planner (planner_mutex());
        fftwf_destroy_plan (plan);
    }
}

const FftHelper::Complex_buffer& FftHelper::forward (const std::vector<float>& samples)
{
    const auto copied = std::min (samples.size(), size);
    std::copy_n (samples.begin(), copied, input.begin());
    std::fill (input.begin() + static_cast<std::ptrdiff_t> (copied), input.end(), 0.0f);
    return execute();
}

const FftHelper::Complex_buffer& FftHelper::forward_windowed (const float* samples, const float* window)
{
    juce::FloatVectorOperations::multiply (input.data(), samples, window, size);
    return execute();
}

const FftHelper::Complex_buffer& FftHelper::execute()
{
    if (plan != nullptr)
        fftwf_execute_dft_r2c (plan, input.data(), reinterpret_cast<fftwf_complex*> (output.data()));
    return output;
}

void FftHelper::get_magnitudes (std::vector<float>& target) const
{
    const auto count = output.size() - 2;
    target.resize (count);

    // The entries are interleaved (re, im) pairs.
    const float* pairs = reinterpret_cast<const float*> (output.data());
    float* out = target.data();
    std::size_t k = 0;

#if defined(__SSE2__)
    // Four bins at a time; sqrtps is correctly rounded like sqrtf, so the
    // result does not depend on which path a bin takes.
    for (; k + 4 <= count; k += 4)
    {
        const __m128 a = _mm_loadu_ps (pairs + 2 * k);     // re0 im0 re1 im1
        const __m128 b = _mm_loadu_ps (pairs + 2 * k + 4); // re2 im2 re3 im3
        const __m128 re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 sum = _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im));
        _mm_storeu_ps (out + k, _mm_sqrt_ps (sum));
    }
#endif

    for (; k < count; ++k)
    {
        const float re = pairs[2 * k];
        const float im = pairs[2 * k + 1];
        out[k] = std::sqrt (re * re + im * im);
    }
}
