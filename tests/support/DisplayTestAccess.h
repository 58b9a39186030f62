/*
 * Static forwarders that let tests and benchmarks call the analyser display's frame-building
 * functions and read or set its fields directly. Calls on graphics, the spectrogram image and its
 * row, and the info-box image take the display's lock first. The other getters and setters, and
 * the timer calls, reach the members without it. The frame functions need no display instance, so
 * they can be driven with hand-built settings.
 */
#pragma once

#include "UI/Quorvane_analyzer_component.h"

#include <memory>
#include <utility>
#include <vector>

namespace quillet
{
/** Reaches the analyser display's private parts: its frame steps, its
    state, and the pure functions behind the grid, the labels and the
    read-out. Header only, so the benchmarks can use it too. */
struct DisplayTestAccess
{
    using Display = Quorvane_analyzer_component;
    using Vertices = Display::Vertices;
    using Frame_settings = Display::Frame_settings;
    using Curve = Display::Curve;
    using Label_place = Display::Label_place;
    using Spectrogram_row = Display::Spectrogram_row;

    //==============================================================================
    static void make_curves (const Quorvane_analyzer* analyzers, const Frame_settings& settings, int row_width,
                             std::vector<Curve>& curves, Spectrogram_row& row)
    {
        Display::make_curves (analyzers, settings, row_width, curves, row);
    }

    static void add_to_row (Spectrogram_row& row, const Vertices& curve, int height, juce::uint32 colour)
    {
        Display::add_to_row (row, curve, height, colour);
    }

    static void write_spectrogram_row (juce::Image& image, int& row_index, const Spectrogram_row& row)
    {
        Display::write_spectrogram_row (image, row_index, row);
    }

    static void make_grid (const Frame_settings& axes, Vertices& solid, Vertices& dashed)
    {
        Display::make_grid (axes, solid, dashed);
    }

    static std::vector<Label_place> make_labels (const Frame_settings& axes) { return Display::make_labels (axes); }

    static juce::StringArray read_out_texts (juce::Point<int> p, const Frame_settings& axes)
    {
        return Display::read_out_texts (p, axes);
    }

    //==============================================================================
    /** The settings as the labels and the read-out see them. */
    static Frame_settings frame_settings (const Display& d) { return d.frame_settings (d.gl_area.getWidth(), d.gl_area.getHeight()); }

    /** The frame as the render thread draws it; the caller's context must be
        current and its viewport the size of the drawing area. */
    static void render (Display& d) { d.renderOpenGL(); }

    /** Puts graphics made on the caller's (current) context in place, or none. */
    static void set_graphics (Display& d, std::unique_ptr<GLGraphics> graphics)
    {
        // The previous graphics are moved into old under the lock. They are destroyed only when
        // old leaves scope, after the lock is let go, so their teardown never runs while the lock
        // is held. Passing null simply removes the graphics.
        std::unique_ptr<GLGraphics> old;
        {
            const juce::ScopedLock guard (d.lock);
            old = std::exchange (d.graphics, std::move (graphics));
        }
    }

    static bool has_graphics (Display& d)
    {
        const juce::ScopedLock guard (d.lock);
        return d.graphics != nullptr;
    }

    // These references point into the display and stay valid only as long as it lives.
    static juce::OpenGLContext& context (Display& d) { return d.context; }
    static juce::Component& gl_area (Display& d) { return d.gl_area; }
    static InfoBoxComponent& info_box (Display& d) { return d.info_box; }

    static juce::Image spectrogram_image (Display& d)
    {
        const juce::ScopedLock guard (d.lock);
        // createCopy gives the test pixels of its own, which later frames cannot change once the
        // lock is let go.
        return d.spectrogram_image.createCopy();
    }

    static int spectrogram_row (Display& d)
    {
        const juce::ScopedLock guard (d.lock);
        return d.spectrogram_row;
    }

    static juce::Image info_box_image (Display& d)
    {
        const juce::ScopedLock guard (d.lock);
        // Returned without a copy, so this image shares its pixel data with the display's own.
        return d.info_box_image;
    }

    // Unlike the functions above, these read and write the fields without taking the lock.
    static void set_mouse_inside (Display& d, bool inside) { d.mouse_inside = inside; }
    static bool mouse_inside (const Display& d) { return d.mouse_inside; }
    static float sample_rate (const Display& d) { return d.sample_rate; }
    static float log_base (const Display& d) { return d.log_base; }
    static float lowest_frequency (const Display& d) { return d.lowest_frequency; }
    static bool show_peaks (const Display& d) { return d.show_peaks; }
    static float pixel_scale (const Display& d) { return d.pixel_scale; }
    static juce::Point<int> last_mouse_position (const Display& d) { return d.last_mouse_position; }

    static void restart_peaks_and_spectrogram (Display& d) { d.restart_peaks_and_spectrogram(); }
    static float labels_min_db (const Display& d) { return d.labels_min_db; }
    static float labels_max_db (const Display& d) { return d.labels_max_db; }
    static void update_info_box_at (Display& d, juce::Point<int> p) { d.update_info_box_at (p); }
    // Runs one tick of the display's timer by hand, and stop_timer leaves the ticks to the test
    // alone.
    static void timer_callback (Display& d) { d.timerCallback(); }
    static int timer_interval (const Display& d) { return d.getTimerInterval(); }
    static bool is_timer_running (const Display& d) { return d.isTimerRunning(); }
    static void stop_timer (Display& d) { d.stopTimer(); }

    static juce::StringArray info_box_texts (InfoBoxComponent& box)
    {
        // Both functions list the labels in the same order (frequency, note, level), so an index
        // into one names the same label in the other.
        return { box.frequency_label->getText(), box.note_label->getText(), box.level_label->getText() };
    }

    static std::vector<juce::Label*> info_box_labels (InfoBoxComponent& box)
    {
        return { box.frequency_label.get(), box.note_label.get(), box.level_label.get() };
    }
};
} // namespace quillet
