#pragma once

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

/** The real forward DFT of one fixed length N, unscaled:
    X[k] = sum of x[n] e^(-2 pi i k n / N) for k = 0 .. N/2.

    Runs on FFTW's single-precision real-to-complex transform. The plan is made
    once per helper on the helper's own aligned buffers, so planning never sees
    the caller's data and every execution uses arrays of the planned alignment. */
class FftHelper
{
public:
    /** Hands out FFTW's aligned memory to the helper's buffers. */
    template <typename T>
    struct Aligned_allocator
    {
        using value_type = T;

        Aligned_allocator() = default;
        template <typename U>
        Aligned_allocator (const Aligned_allocator<U>&) noexcept {}

        T* allocate (std::size_t count)
        {
            if (count > std::numeric_limits<std::size_t>::max() / sizeof (T))
                throw std::bad_alloc();
            if (auto* memory = fftwf_malloc (count * sizeof (T)))
                return static_cast<T*> (memory);
            throw std::bad_alloc();
        }

        void deallocate (T* memory, std::size_t) noexcept { fftwf_free (memory); }

        template <typename U>
        bool operator== (const Aligned_allocator<U>&) const noexcept { return true; }
        template <typename U>
        bool operator!= (const Aligned_allocator<U>&) const noexcept { return false; }
    };

    using Complex = std::complex<float>;
    using Real_buffer = std::vector<float, Aligned_allocator<float>>;
    using Complex_buffer = std::vector<Complex, Aligned_allocator<Complex>>;

    /** Prepares the transform of length n (n = 0 gives a helper that leaves
        its output at zero). Allocation failure throws std::bad_alloc, a length
        beyond FFTW's int range std::length_error. */
    explicit FftHelper (std::size_t n);
    ~FftHelper();

    FftHelper (const FftHelper&) = delete;
    FftHelper& operator= (const FftHelper&) = delete;

    /** Copies at most N of the samples into the input (the rest of the input
        becomes zero), transforms it and answers the N/2 + 2 output entries,
        of which 0 .. N/2 hold the bins. */
    const Complex_buffer& forward (const std::vector<float>& samples);

    /** The same for N samples multiplied by an N-point window on their way
        into the input, so that no windowed copy is needed. */
    const Complex_buffer& forward_windowed (const float* samples, const float* window);

    /** Resizes target to N/2 entries and fills it with the magnitudes of bins
        0 .. N/2 - 1 of the last output; the Nyquist bin is left out. */
    void get_magnitudes (std::vector<float>& target) const;

    std::size_t get_size() const noexcept { return size; }

    /** The FFTW planner keeps global state and is not thread-safe: every plan
        made or destroyed anywhere in the process goes through this mutex.
        A function-local static, so it exists before any static object
        (the shared analysers) makes its first plan. */
    static std::mutex& planner_mutex();

private:
    const Complex_buffer& execute();

    std::size_t size;
    fftwf_plan plan = nullptr;
    Real_buffer input;
    Complex_buffer output;
};
