#pragma once

#include "GLGraphics.h"
#include "InfoBoxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

class Quorvane_analyzer;

namespace quillet
{
/** The sixteen ARGB colours of the analyser slots "0" to "f": curves,
    spectrogram and the editor's channel buttons. */
extern const juce::uint32 channel_colours[16];

/** The analyser display: an OpenGL drawing area with the grid, the curves of
    the visible analysers, the spectrogram and the hover read-out, and the axis
    labels painted around it. Forwards the analysis settings to all sixteen
    analysers of the process.

    Threads: the message thread builds it, runs its timer, mouse handlers,
    paint and every setter; the render thread of its OpenGL context draws the
    frames; the owning instance's audio thread runs update_auto_range. `lock`
    guards the OpenGL objects and the images, and is held for a whole frame;
    it is always taken before an analyser's lock, never after. The plain
    settings are atomics, read and written with relaxed ordering. */
class Quorvane_analyzer_component : public juce::Component,
                                    private juce::Timer,
                                    private juce::OpenGLRenderer
{
public:
    Quorvane_analyzer_component();
    ~Quorvane_analyzer_component() override;

    //==============================================================================
    // Display settings (message thread; read by the render and audio threads).
    void set_show_peaks (bool show);
    void set_visible_mask (std::bitset<16> mask);
    void set_min_db (float db);
    void set_max_db (float db);
    void set_auto_range (bool automatic);

    // Analysis settings, written into all sixteen analysers under the display lock.
    void set_sample_rate (float rate);
    void set_average (int averaging);
    void set_refresh_ms (int milliseconds);
    void set_buffer_size (size_t size);

    // Read back from analyser 0.
    int get_average() const;
    int get_refresh_ms() const;
    size_t get_buffer_size() const;

    /** 2 or 10; the lowest frequency follows (16 Hz or 10 Hz). */
    void set_frequency_log_base (float base);

    /** One step of the automatic level range; audio thread. */
    void update_auto_range (int num_samples);

    /** Whether the platform's OpenGL lookup finds the ten OpenGL 3 entry points. */
    static bool has_gl3_functions();

    /** Whether the current context is of OpenGL 3 or later. The GLX lookup
        answers every name with a dispatch stub, whether the driver has the
        function or not, and the framework falls back to a legacy context when
        a 3.2 one cannot be made; the context's version is what tells. */
    static bool context_is_gl3();

    /** Frequency text: "866 Hz" / "1.5 kHz" with the unit, "866 " / "1.5 k"
        without. */
    static juce::String format_frequency (float frequency, bool with_unit);

    std::bitset<16> get_visible_mask() const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    using Vertices = GLGraphics::Vertices;

    // The members follow in the order in which they are built; the public
    // ones are the switches and the level range that the editor sets and
    // reads directly (atomics, relaxed).
private:
    /** The OpenGL drawing area: everything but the label strips. */
    juce::Component gl_area;
    /** Never on screen; captured into info_box_image. */
    InfoBoxComponent info_box;
    juce::OpenGLContext context;
    /** Exists only while a capable OpenGL context does. */
    std::unique_ptr<GLGraphics> graphics;
    juce::Image info_box_image;
    /** Message thread only. */
    juce::Point<int> last_mouse_position { -1000, -1000 };
    /** A circular buffer of rows, the size of gl_area. */
    juce::Image spectrogram_image;
    /** The row that the next frame writes. */
    int spectrogram_row = 0;

public:
    /** Spectrogram drawn ("spectro" on "gram"). */
    std::atomic<bool> show_spectrogram { false };
    /** False once a context lacked one of the OpenGL 3 entry points. */
    std::atomic<bool> gl_supported { true };

private:
    juce::CriticalSection lock;
    /** The sixteen analysers of the process. */
    Quorvane_analyzer* const analyzers;

public:
    /** The level range follows the signal. */
    std::atomic<bool> auto_range { false };
    /** True: no filled area under the average curve ("graph" on "line"). */
    std::atomic<bool> line_mode { false };

private:
    std::atomic<bool> mouse_inside { false };
    /** The rate given to all analysers, Hz; the frequency axis ends at half of it. */
    std::atomic<float> sample_rate { 44100.0f };

public:
    /** Levels at the bottom and the top edge of the drawing area, dB. */
    std::atomic<float> display_min_db { -192.0f };
    std::atomic<float> display_max_db { -12.0f };

private:
    /** The range when the labels were last painted (message thread). */
    float labels_min_db = -192.0f;
    float labels_max_db = -12.0f;
    std::atomic<bool> show_peaks { false };
    /** Physical pixels per logical pixel, taken in paint. */
    std::atomic<float> pixel_scale { 1.0f };
    std::atomic<float> log_base { 10.0f };
    /** Frequency at the left edge of the drawing area. */
    std::atomic<float> lowest_frequency { 10.0f };
    /** Bit i set: analyser i is drawn. */
    std::atomic<std::uint32_t> visible_mask { 0 };

    //==============================================================================
    // The render thread's copy of the drawing area's size (it never reads the
    // component itself), and what it reuses from frame to frame; under lock.
    int area_width = 0;
    int area_height = 0;

    /** Everything a frame and the labels depend on, read once. */
    struct Frame_settings
    {
        int width = 0;
        int height = 0;
        float min_db = -192.0f;
        float max_db = -12.0f;
        float lowest_frequency = 10.0f;
        float sample_rate = 44100.0f;
        float log_base = 10.0f;
        std::bitset<16> visible;
        bool line_mode = false;
        bool show_peaks = false;
        bool show_spectrogram = false;
    };

    /** One vertex list of a frame, ready for draw_lines. */
    struct Curve
    {
        juce::Colour colour;
        Vertices vertices;
        GLGraphics::Mode mode = GLGraphics::Mode::LINE_STRIP;
    };

    /** One label: its text, where it goes and how it is set there. */
    struct Label_place
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Justification justification { juce::Justification::centredLeft };
        bool shorten = false;
    };

    using Spectrogram_row = std::vector<juce::PixelARGB>;

    std::vector<Curve> frame_curves;
    Spectrogram_row frame_row;
    Vertices grid_solid;
    Vertices grid_dashed;

    //==============================================================================
    void timerCallback() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** True when the drawing area can be seen at one of its test points. */
    bool is_area_uncovered();

    void draw_grid (GLGraphics& g);
    void draw_curves (GLGraphics& g);
    void draw_labels (juce::Graphics& g);

    void update_info_box();
    /** The read-out for a mouse at p (display coordinates). */
    void update_info_box_at (juce::Point<int> p);

    /** Clears every analyser's peaks and the spectrogram. */
    void restart_peaks_and_spectrogram();

    /** The settings now, for a drawing area of width x height. */
    Frame_settings frame_settings (int width, int height) const;

    // The frame's CPU work, apart from any OpenGL call.

    /** The vertex lists of every visible analyser in drawing order (fill,
        peaks, average), and, with the spectrogram on, the new row in row
        (row_width pixels). Each curve is read under its analyser's lock. */
    static void make_curves (const Quorvane_analyzer* analyzers, const Frame_settings& settings, int row_width,
                             std::vector<Curve>& curves, Spectrogram_row& row);

    /** Adds an average curve in the colour to the row. */
    static void add_to_row (Spectrogram_row& row, const Vertices& curve, int height, juce::uint32 colour);

    /** Writes the row into the image at row_index, moves row_index on by one
        and paints the row there opaque white. */
    static void write_spectrogram_row (juce::Image& image, int& row_index, const Spectrogram_row& row);

    /** The grid's solid and dotted lines, as LINES pairs. */
    static void make_grid (const Frame_settings& axes, Vertices& solid, Vertices& dashed);

    /** The labels in the order they are painted: frequencies, then levels. */
    static std::vector<Label_place> make_labels (const Frame_settings& axes);

    /** The read-out's texts for a mouse at p. */
    static juce::StringArray read_out_texts (juce::Point<int> p, const Frame_settings& axes);

    friend struct DisplayTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quorvane_analyzer_component)
};
} // namespace quillet
