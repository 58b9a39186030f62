// One paint of an editor knob (48 x 48 pixels, its shadow already rendered
// for that size) through the slider, as every repaint of the editor does it:
// scale ring, bezel, the turning shadow and the knob. Also the same knob
// disabled (drawn through a half-opaque layer) and, for comparison, what the
// first paint at a new size costs on top: rendering the blurred shadow.
//
// Reported next to the times: the shadow cache's entries, which must stay at
// the number of sizes drawn however many paints there are.

#include "tests/support/SliderDrawingTestAccess.h"

#include <benchmark/benchmark.h>

namespace
{
vq::LookAndFeel& look_and_feel()
{
    juce::Desktop::getInstance();
    return *vq::LookAndFeel::getInstance();
}

struct Knob
{
    explicit Knob (bool enabled)
    {
        slider.setLookAndFeel (&look_and_feel());
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        slider.setRange (40.0, 200.0, 0.0);
        slider.setValue (120.0, juce::dontSendNotification);
        slider.setBounds (0, 0, 48, 48);
        slider.setEnabled (enabled);
    }

    ~Knob() { slider.setLookAndFeel (nullptr); }

    void paint()
    {
        juce::Graphics g (image);
        g.setOrigin ({ 16, 16 });
        slider.paintEntireComponent (g, false);
    }

    juce::Slider slider { "new slider" };
    juce::Image image { juce::Image::ARGB, 80, 80, true };
};

void paint_at_cached_size (benchmark::State& state, bool enabled)
{
    Knob knob (enabled);
    knob.paint(); // renders the shadow of this size once

    for (auto _ : state)
    {
        knob.paint();
        benchmark::DoNotOptimize (knob.image.getPixelAt (40, 40));
    }

    state.counters["shadow_cache_entries"] = (double) vq::SliderDrawingTestAccess::shadow_cache (look_and_feel()).size();
}

void BM_knob_paint_cached_size (benchmark::State& state) { paint_at_cached_size (state, true); }
void BM_knob_paint_cached_size_disabled (benchmark::State& state) { paint_at_cached_size (state, false); }

/** A fresh look-and-feel each time, so every paint renders its shadow. */
void BM_knob_first_paint_at_a_size (benchmark::State& state)
{
    look_and_feel();
    juce::Slider slider ("new slider");
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    juce::Image image (juce::Image::ARGB, 80, 80, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto look = std::make_unique<vq::LookAndFeel>();
        state.ResumeTiming();

        juce::Graphics g (image);
        look->drawRotarySlider (g, 16, 16, 48, 48, 0.5f, 0.0f, 0.0f, slider);

        state.PauseTiming();
        look.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_knob_paint_cached_size)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_knob_paint_cached_size_disabled)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_knob_first_paint_at_a_size)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce_initialiser;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
