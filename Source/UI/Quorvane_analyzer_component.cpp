#include "UI/Quorvane_analyzer_component.h"

#include "Quorvane_analyzer.h"
#include "vq_debugging/Logger.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillet
{
const juce::uint32 channel_colours[16] = {
    0xff468966, 0xff1695a3, 0xffacf0f2, 0xffacf0f2, //
    0xffeb7f00, 0xfffff0a5, 0xffffb03b, 0xff225378, //
    0xffb64926, 0xff8e2800, 0xff263248, 0xff263248, //
    0xffffffff, 0xff9c9b7a, 0xff9c9b7a, 0xffff974f,
};

namespace
{
    using namespace juce::gl;

    constexpr auto relaxed = std::memory_order_relaxed;

    const juce::Colour background_colour (0xff080808);
    const juce::Colour grid_colour (0x7fffffff);

    // The strips left of and above the drawing area that hold the labels.
    constexpr int level_strip_width = 30;
    constexpr int frequency_strip_height = 14;

    // Frame timer periods, milliseconds.
    constexpr int first_period_ms = 25;
    constexpr int uncovered_period_ms = 40;
    constexpr int covered_period_ms = 1000;

    // How far the read-out sits inside the bottom-right corner of the area.
    constexpr int info_box_margin = 5;

    constexpr int grid_step_db = 6;

    // A walk that would draw more lines than this is not a range a person
    // set; it is skipped rather than left to stall the render thread.
    constexpr float most_level_lines = 10000.0f;
    constexpr int most_minor_lines = 1024;

    const char* const note_names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    /** Truncation toward zero. Positions far outside any area (and NaN) go
        to +-2^30 instead of being undefined, which leaves room for the small
        offsets added to them afterwards. */
    int truncate (float x)
    {
        constexpr float limit = 1073741824.0f; // 2^30
        if (x >= limit)
            return 1 << 30;
        if (! (x > -limit))
            return -(1 << 30);
        return static_cast<int> (x);
    }

    /** The column of a frequency before the even adjustment. */
    float frequency_x (float frequency, const float sample_rate, int width, float lowest_frequency)
    {
        return Quorvane_analyzer::frequency_to_x (frequency, sample_rate, (float) width, lowest_frequency);
    }

    /** Visits the frequency axis's decades (octaves for base 2): fmin,
        fmin × base, ... while the next one stays below half the sample rate. */
    template <typename Visit>
    void walk_decades (float lowest_frequency, float sample_rate, float base, Visit&& visit)
    {
        // A base that does not grow the frequency would never end the walk.
        if (! (base > 1.0f) || ! std::isfinite (base))
            return;

        if (! (lowest_frequency < sample_rate * 0.5f))
            return;

        for (float d = lowest_frequency;; d *= base)
        {
            visit (d);

            if (! (sample_rate * 0.5f > d * base))
                break;
        }
    }

    /** Visits the levels of the grid: every multiple of 6 dB from the range's
        bottom, taken down to a multiple, to its top, taken up to one. */
    template <typename Visit>
    void walk_levels (float min_db, float max_db, Visit&& visit)
    {
        const float step = (float) grid_step_db;
        const float top = std::ceil (max_db / step) * step;
        const float bottom = std::floor (min_db / step) * step;

        if (! std::isfinite (top) || ! std::isfinite (bottom) || ! (top >= bottom) || (top - bottom) / step > most_level_lines)
            return;

        // Adding 0 turns a -0 end into 0.
        for (float level = bottom; level <= top; level += step)
            visit (level + 0.0f);
    }

    juce::Colour with_alpha (juce::uint32 colour, juce::uint8 alpha)
    {
        return juce::Colour ((colour & 0x00ffffffu) | ((juce::uint32) alpha << 24));
    }

    /** An intensity of 0 .. 1 from a height in the area; NaN reads as 0. */
    float intensity_of (float y, float height)
    {
        const float i = 1.0f - y / height;
        return i > 0.0f ? std::min (i, 1.0f) : 0.0f;
    }

} // namespace

//==============================================================================
Quorvane_analyzer_component::Quorvane_analyzer_component()
    : info_box_image (juce::Image::ARGB, 1, 1, true),
      spectrogram_image (juce::Image::ARGB, 1, 1, true),
      analyzers (&shared_analyzers[0])
{
    addAndMakeVisible (gl_area);

    // Mouse events over the drawing area (and the OpenGL window in it) reach
    // the display's own handlers.
    gl_area.addMouseListener (this, true);

    setOpaque (true);
    startTimer (first_period_ms);
}

Quorvane_analyzer_component::~Quorvane_analyzer_component()
{
    // The render thread must have finished, and graphics must be gone with
    // its context current, before anything it uses is released.
    stopTimer();
    context.detach();
    gl_area.removeMouseListener (this);
}

//==============================================================================
void Quorvane_analyzer_component::set_show_peaks (bool show)
{
    show_peaks.store (show, relaxed);
}

void Quorvane_analyzer_component::set_visible_mask (std::bitset<16> mask)
{
    visible_mask.store ((std::uint32_t) mask.to_ulong(), relaxed);
}

std::bitset<16> Quorvane_analyzer_component::get_visible_mask() const
{
    return std::bitset<16> (visible_mask.load (relaxed));
}

void Quorvane_analyzer_component::set_min_db (float db)
{
    display_min_db.store (db, relaxed);
}

void Quorvane_analyzer_component::set_max_db (float db)
{
    display_max_db.store (db, relaxed);
}

void Quorvane_analyzer_component::set_auto_range (bool automatic)
{
    auto_range.store (automatic, relaxed);
}

void Quorvane_analyzer_component::set_sample_rate (float rate)
{
    const juce::ScopedLock guard (lock);
    sample_rate.store (rate, relaxed);

    for (int i = 0; i < 16; ++i)
        analyzers[i].sample_rate.store (rate, relaxed);
}

void Quorvane_analyzer_component::set_average (int averaging)
{
    const juce::ScopedLock guard (lock);

    for (int i = 0; i < 16; ++i)
        analyzers[i].averaging.store ((std::size_t) averaging, relaxed);
}

void Quorvane_analyzer_component::set_refresh_ms (int milliseconds)
{
    const juce::ScopedLock guard (lock);

    for (int i = 0; i < 16; ++i)
        analyzers[i].refresh_interval.store ((float) milliseconds / 1000.0f, relaxed);
}

void Quorvane_analyzer_component::set_buffer_size (size_t size)
{
    const juce::ScopedLock guard (lock);

    for (int i = 0; i < 16; ++i)
        analyzers[i].set_buffer_size (size);
}

int Quorvane_analyzer_component::get_average() const
{
    return (int) analyzers[0].averaging.load (relaxed);
}

int Quorvane_analyzer_component::get_refresh_ms() const
{
    return (int) (analyzers[0].refresh_interval.load (relaxed) * 1000.0f);
}

size_t Quorvane_analyzer_component::get_buffer_size() const
{
    return analyzers[0].get_buffer_size();
}

void Quorvane_analyzer_component::set_frequency_log_base (float base)
{
    VQ_ASSERT (base == 2 || base == 10);

    log_base.store (base, relaxed);
    lowest_frequency.store (base == 10.0f ? 10.0f : 16.0f, relaxed);
}

//==============================================================================
void Quorvane_analyzer_component::update_auto_range (int num_samples)
{
    float floor = 1000.0f;
    float peak = -1000.0f;
    const std::bitset<16> visible (visible_mask.load (relaxed));

    // Every visible analyser counts, whichever instance feeds it.
    for (int i = 0; i < 16; ++i)
    {
        if (visible[(size_t) i])
        {
            floor = std::min (analyzers[i].auto_floor_db.load (relaxed), floor);
            peak = std::max (analyzers[i].peak_max_db.load (relaxed), peak);
        }
    }

    if (! auto_range.load (relaxed) || num_samples <= 0)
        return;

    // A time constant of 100 ms of audio, whatever the block length.
    const float blocks = sample_rate.load (relaxed) / (float) num_samples * 0.1f;
    const auto f = (float) std::exp (-1.0 / (double) blocks);

    const float max_db = display_max_db.load (relaxed);
    const float min_db = display_min_db.load (relaxed);
    const float target = juce::jlimit (max_db - 180.0f, max_db - 100.0f, floor);

    // Falls are followed at once (smoothed); rises only beyond 6 dB.
    if (target > min_db + 6.0f || target < min_db)
        display_min_db.store ((1.0f - f) * target + f * min_db, relaxed);

    display_max_db.store (juce::jlimit (-200.0f, 40.0f, peak), relaxed);
}

//==============================================================================
bool Quorvane_analyzer_component::has_gl3_functions()
{
    static const char* const names[] = { "glGenBuffers",
                                          "glGenVertexArrays",
                                          "glBindVertexArray",
                                          "glBindBuffer",
                                          "glBufferData",
                                          "glVertexAttribPointer",
                                          "glEnableVertexAttribArray",
                                          "glDeleteBuffers",
                                          "glDeleteVertexArrays",
                                          "glBindAttribLocation" };

    for (const auto* name : names)
        if (gl::find_entry_point (name) == nullptr)
            return false;

    return true;
}

bool Quorvane_analyzer_component::context_is_gl3()
{
    // A context before 3.0 does not know the query: it leaves the value alone
    // and records an error, which is taken back here.
    GLint major = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major);
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}

    return major >= 3;
}

//==============================================================================
void Quorvane_analyzer_component::resized()
{
    gl_area.setBounds (level_strip_width, frequency_strip_height,
                       std::max (0, getWidth() - level_strip_width), std::max (0, getHeight() - frequency_strip_height));

    const auto w = gl_area.getWidth();
    const auto h = gl_area.getHeight();

    const juce::ScopedLock guard (lock);
    area_width = w;
    area_height = h;

    // An empty area gets no frames; its image only has to be a valid one.
    spectrogram_image = juce::Image (juce::Image::ARGB, std::max (1, w), std::max (1, h), true);
    spectrogram_row = 0;
}

bool Quorvane_analyzer_component::is_area_uncovered()
{
    // A minimised window still answers for its pixels here, so it is asked
    // first whether it shows at all.
    if (! isShowing())
        return false;

    const auto w = gl_area.getWidth();
    const auto h = gl_area.getHeight();
    const juce::Point<int> points[] = { { 10, 10 }, { w - 10, 10 }, { w - 10, h - 10 }, { 10, h - 10 }, { w / 2, h / 2 } };

    // The display is asked about the area's points, so the area need not be
    // shown for the test: showing it would build a native context each time.
    for (const auto& p : points)
        if (reallyContains (p + gl_area.getPosition(), true))
            return true;

    return false;
}

void Quorvane_analyzer_component::timerCallback()
{
    const auto was_visible = gl_area.isVisible();
    const auto uncovered = is_area_uncovered();

    if (was_visible && ! uncovered)
        startTimer (covered_period_ms);
    else if (! was_visible && uncovered)
        startTimer (uncovered_period_ms);

    // Hiding the area closes the native context (and graphics with it);
    // showing it again builds both anew.
    gl_area.setVisible (uncovered);

    if (! uncovered)
        return;

    if (! context.isAttached())
    {
        // Every frame is asked for: no continuous repainting.
        context.setComponentPaintingEnabled (false);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setRenderer (this);
        context.attachTo (gl_area);
    }

    context.triggerRepaint();

    const auto min_db = display_min_db.load (relaxed);
    const auto max_db = display_max_db.load (relaxed);

    if (std::abs (labels_min_db - min_db) > 1.0f || std::abs (labels_max_db - max_db) > 1.0f)
    {
        repaint();
        labels_min_db = min_db;
        labels_max_db = max_db;
    }
}

//==============================================================================
void Quorvane_analyzer_component::newOpenGLContextCreated()
{
    const auto supported = context_is_gl3() && has_gl3_functions();
    gl_supported.store (supported, relaxed);

    std::unique_ptr<GLGraphics> created;

    if (supported)
        created = std::make_unique<GLGraphics> (context);

    {
        const juce::ScopedLock guard (lock);
        graphics.swap (created);
    }

    // Whatever was there before goes now, with the context current.
    created = nullptr;
}

void Quorvane_analyzer_component::openGLContextClosing()
{
    std::unique_ptr<GLGraphics> closing;

    {
        const juce::ScopedLock guard (lock);
        graphics.swap (closing);
    }

    // The shader programs are deleted while the context is still current.
    closing = nullptr;
}

void Quorvane_analyzer_component::renderOpenGL()
{
    glDepthMask (GL_TRUE);
    juce::OpenGLHelpers::clear (background_colour);

    const juce::ScopedLock guard (lock);

    if (graphics == nullptr || area_width <= 0 || area_height <= 0)
        return;

    draw_grid (*graphics);
    draw_curves (*graphics);

    if (show_spectrogram.load (relaxed))
        graphics->draw_image (0, 0, area_width, area_height, spectrogram_image, 1.0f);

    // The image was captured at pixel_scale physical pixels per logical pixel.
    if (mouse_inside.load (relaxed))
        graphics->draw_image (area_width - InfoBoxComponent::box_width - info_box_margin,
                              area_height - InfoBoxComponent::box_height - info_box_margin,
                              area_width, area_height, info_box_image, 1.0f / pixel_scale.load (relaxed));
}

//==============================================================================
Quorvane_analyzer_component::Frame_settings Quorvane_analyzer_component::frame_settings (int width, int height) const
{
    Frame_settings settings;
    settings.width = width;
    settings.height = height;
    settings.min_db = display_min_db.load (relaxed);
    settings.max_db = display_max_db.load (relaxed);
    settings.lowest_frequency = lowest_frequency.load (relaxed);
    settings.sample_rate = sample_rate.load (relaxed);
    settings.log_base = log_base.load (relaxed);
    settings.visible = std::bitset<16> (visible_mask.load (relaxed));
    settings.line_mode = line_mode.load (relaxed);
    settings.show_peaks = show_peaks.load (relaxed);
    settings.show_spectrogram = show_spectrogram.load (relaxed);
    return settings;
}

void Quorvane_analyzer_component::make_grid (const Frame_settings& axes, Vertices& solid, Vertices& dashed)
{
    solid.clear();
    dashed.clear();

    const auto w = (float) axes.width;
    const auto h = (float) axes.height;

    // Frequency lines fall on even columns (the remainder keeps c's sign).
    const auto line_column = [&] (float frequency)
    {
        const auto c = truncate (frequency_x (frequency, axes.sample_rate, axes.width, axes.lowest_frequency));
        return (float) (c - c % 2);
    };

    walk_decades (axes.lowest_frequency, axes.sample_rate, axes.log_base, [&] (float d)
    {
        if (d > 10.0f)
        {
            const auto x = line_column (d);
            solid.push_back ({ x, 0.0f });
            solid.push_back ({ x, h });
        }

        for (int k = 2; k <= most_minor_lines; ++k)
        {
            const auto m = (float) k * d;

            if (! (axes.log_base * d > m))
                break;

            const auto x = line_column (m);
            dashed.push_back ({ x, 0.0f });
            dashed.push_back ({ x, h });
        }
    });

    // Level lines fall on odd rows; 0 dB alone is solid.
    walk_levels (axes.min_db, axes.max_db, [&] (float level)
    {
        const auto y0 = truncate (Quorvane_analyzer::db_to_y (level, axes.min_db, axes.max_db, h));
        const auto y = (float) (y0 - y0 % 2 - 1);
        auto& lines = level == 0.0f ? solid : dashed;
        lines.push_back ({ 0.0f, y });
        lines.push_back ({ w, y });
    });
}

void Quorvane_analyzer_component::draw_grid (GLGraphics& g)
{
    make_grid (frame_settings (area_width, area_height), grid_solid, grid_dashed);

    g.draw_lines (area_width, area_height, grid_colour, grid_solid, false, GLGraphics::Mode::LINES);
    g.draw_lines (area_width, area_height, grid_colour, grid_dashed, true, GLGraphics::Mode::LINES);
}

//==============================================================================
void Quorvane_analyzer_component::make_curves (const Quorvane_analyzer* analyzers, const Frame_settings& settings,
                                               int row_width, std::vector<Curve>& curves, Spectrogram_row& row)
{
    curves.clear();

    if (settings.show_spectrogram && row_width > 0)
        row.assign ((size_t) row_width, juce::PixelARGB (0, 0, 0, 0));
    else
        row.clear();

    const auto w = settings.width;
    const auto h = settings.height;
    const auto min_db = settings.min_db;
    const auto max_db = settings.max_db;
    const auto fmin = settings.lowest_frequency;

    for (int i = 0; i < 16; ++i)
    {
        if (! settings.visible[(size_t) i])
            continue;

        const auto& analyzer = analyzers[i];
        const auto colour = channel_colours[i];

        // Later analysers go over earlier ones; the blending adds them up.
        if (! settings.line_mode)
            curves.push_back ({ with_alpha (colour, 63), analyzer.get_average_curve (w, h, min_db, max_db, true, fmin),
                                GLGraphics::Mode::TRIANGLE_STRIP });

        if (settings.show_peaks)
            curves.push_back ({ with_alpha (colour, 127), analyzer.get_peaks_curve (w, h, min_db, max_db, fmin),
                                GLGraphics::Mode::LINE_STRIP });

        auto average = analyzer.get_average_curve (w, h, min_db, max_db, false, fmin);

        if (settings.show_spectrogram && average.size() >= 2)
            add_to_row (row, average, h, colour);

        curves.push_back ({ with_alpha (colour, 191), std::move (average), GLGraphics::Mode::LINE_STRIP });
    }
}

void Quorvane_analyzer_component::add_to_row (Spectrogram_row& row, const Vertices& curve, int height, juce::uint32 colour)
{
    const auto row_width = (int) row.size();

    if (row_width == 0 || curve.size() < 2)
        return;

    const auto h = (float) height;
    const auto k = juce::Colour (colour);
    const auto red = (float) k.getRed();
    const auto green = (float) k.getGreen();
    const auto blue = (float) k.getBlue();
    auto* pixels = row.data();

    // Each point ends one segment and starts the next: its intensity and
    // column are worked out once.
    auto ia = intensity_of (curve[0].y, h);
    auto column_a = truncate (curve[0].x);

    for (size_t j = 1; j < curve.size(); ++j)
    {
        const auto ib = intensity_of (curve[j].y, h);
        const auto column_b = truncate (curve[j].x);

        const auto xa = std::clamp (column_a, 0, row_width - 1);
        const auto xb = std::clamp (column_b, xa, row_width);
        const auto span = xb - xa;

        for (int s = 0; s < span; ++s)
        {
            // t = 0 gives ia exactly; the division is left for the others.
            const auto intensity = s == 0 ? ia : (1.0f - (float) s / (float) span) * ia + (float) s / (float) span * ib;
            auto& pixel = pixels[xa + s];

            // Analysers add up per component and saturate. Everything here
            // is finite and between 0 and 510, so a plain conversion truncates.
            pixel.setARGB (255,
                           (juce::uint8) std::min (255, (int) ((float) pixel.getRed() + red * intensity)),
                           (juce::uint8) std::min (255, (int) ((float) pixel.getGreen() + green * intensity)),
                           (juce::uint8) std::min (255, (int) ((float) pixel.getBlue() + blue * intensity)));
        }

        // After every segment the last pixel repeats the one before it; only
        // a segment that reaches one of the two can break that.
        if (span > 0 && xb >= row_width - 1 && row_width >= 2)
            pixels[row_width - 1] = pixels[row_width - 2];

        ia = ib;
        column_a = column_b;
    }
}

void Quorvane_analyzer_component::write_spectrogram_row (juce::Image& image, int& row_index, const Spectrogram_row& row)
{
    if (! image.isValid())
        return;

    const auto width = image.getWidth();
    const auto height = image.getHeight();
    row_index = juce::jlimit (0, height - 1, row_index);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto copied = std::min ((size_t) width, row.size());

    auto* line = pixels.getLinePointer (row_index);
    std::memcpy (line, row.data(), copied * sizeof (juce::PixelARGB));
    std::memset (line + copied * sizeof (juce::PixelARGB), 0, ((size_t) width - copied) * sizeof (juce::PixelARGB));

    // The cursor: an opaque white line below the newest row.
    row_index = (row_index + 1) % height;
    std::memset (pixels.getLinePointer (row_index), 0xff, (size_t) width * (size_t) pixels.pixelStride);
}

void Quorvane_analyzer_component::draw_curves (GLGraphics& g)
{
    const auto settings = frame_settings (area_width, area_height);

    make_curves (analyzers, settings, spectrogram_image.getWidth(), frame_curves, frame_row);

    for (const auto& curve : frame_curves)
        g.draw_lines (settings.width, settings.height, curve.colour, curve.vertices, false, curve.mode);

    if (settings.show_spectrogram)
        write_spectrogram_row (spectrogram_image, spectrogram_row, frame_row);
}

//==============================================================================
std::vector<Quorvane_analyzer_component::Label_place> Quorvane_analyzer_component::make_labels (const Frame_settings& axes)
{
    std::vector<Label_place> labels;

    walk_decades (axes.lowest_frequency, axes.sample_rate, axes.log_base, [&] (float d)
    {
        if (! (d > 10.0f))
            return;

        auto x = truncate (frequency_x (d, axes.sample_rate, axes.width, axes.lowest_frequency) + (float) level_strip_width);
        x -= x % 2;
        labels.push_back ({ format_frequency (d, false), { x - 3, 2, 100, 10 }, juce::Justification::centredLeft, true });
    });

    const auto h = (float) axes.height;

    walk_levels (axes.min_db, axes.max_db, [&] (float level)
    {
        auto y = truncate (h - (level - axes.min_db) / (axes.max_db - axes.min_db) * h + (float) frequency_strip_height);
        y -= y % 2;
        labels.push_back ({ juce::String (level, 0), { 0, y - 5, 28, 10 }, juce::Justification::centredRight, false });
    });

    return labels;
}

void Quorvane_analyzer_component::draw_labels (juce::Graphics& g)
{
    g.setColour (grid_colour);

    for (const auto& label : make_labels (frame_settings (gl_area.getWidth(), gl_area.getHeight())))
        g.drawText (label.text, label.area, label.justification, label.shorten);
}

void Quorvane_analyzer_component::paint (juce::Graphics& g)
{
    pixel_scale.store (g.getInternalContext().getPhysicalPixelScaleFactor(), relaxed);
    g.fillAll (background_colour);
    draw_labels (g);
}

juce::String Quorvane_analyzer_component::format_frequency (float frequency, bool with_unit)
{
    const juce::String unit = with_unit ? "Hz" : "";

    if (frequency < 1000.0f)
        return juce::String (truncate (frequency)) + " " + unit;

    return juce::String (frequency / 1000.0f, 1) + " k" + unit;
}

//==============================================================================
juce::StringArray Quorvane_analyzer_component::read_out_texts (juce::Point<int> p, const Frame_settings& axes)
{
    // Readings of the axes under the mouse, not measured levels.
    const auto frequency = Quorvane_analyzer::x_to_frequency ((float) (p.x - level_strip_width), axes.sample_rate,
                                                              (float) axes.width, axes.lowest_frequency);
    const auto level = Quorvane_analyzer::y_to_db ((float) (p.y - frequency_strip_height), axes.min_db, axes.max_db,
                                                   (float) axes.height);

    // Only a sample rate of 0 (no frequency axis at all) gives no finite note.
    auto semitones = 12.0 * std::log ((double) frequency / 440.0) / (double) std::log (2.0f) + 69.0;
    semitones = std::isfinite (semitones) ? juce::jlimit (-1.0e6, 1.0e6, semitones) : 0.0;
    const auto note = std::abs (juce::roundToInt (semitones));
    const auto note_text = juce::String (note_names[note % 12]) + juce::String (note / 12 - 2);

    return { format_frequency (frequency, true), note_text, juce::Decibels::toString (level, 0, -400.0f) };
}

void Quorvane_analyzer_component::update_info_box()
{
    update_info_box_at (getMouseXYRelative());
}

void Quorvane_analyzer_component::update_info_box_at (juce::Point<int> p)
{
    if (p == last_mouse_position)
        return;

    last_mouse_position = p;

    const auto axes = frame_settings (gl_area.getWidth(), gl_area.getHeight());

    // An empty area reads nothing (and shows nothing).
    if (axes.width <= 0 || axes.height <= 0)
        return;

    const auto texts = read_out_texts (p, axes);
    info_box.set_texts (texts[0], texts[1], texts[2]);

    // Drawn by the render thread at 1 / pixel_scale.
    auto image = info_box.createComponentSnapshot (info_box.getLocalBounds(), false, pixel_scale.load (relaxed));

    const juce::ScopedLock guard (lock);
    info_box_image = std::move (image);
}

//==============================================================================
void Quorvane_analyzer_component::mouseMove (const juce::MouseEvent&)
{
    if (mouse_inside.load (relaxed))
        update_info_box();
}

void Quorvane_analyzer_component::mouseEnter (const juce::MouseEvent&)
{
    mouse_inside.store (true, relaxed);
    update_info_box();
}

void Quorvane_analyzer_component::mouseExit (const juce::MouseEvent&)
{
    mouse_inside.store (false, relaxed);
}

void Quorvane_analyzer_component::mouseUp (const juce::MouseEvent&)
{
    restart_peaks_and_spectrogram();
}

void Quorvane_analyzer_component::mouseDoubleClick (const juce::MouseEvent&) {}

void Quorvane_analyzer_component::restart_peaks_and_spectrogram()
{
    // Every instance's peaks restart, not only the visible ones.
    for (int i = 0; i < 16; ++i)
        analyzers[i].reset_peaks();

    const juce::ScopedLock guard (lock);
    spectrogram_image.clear (spectrogram_image.getBounds());
    spectrogram_row = 0;
}
} // namespace quillet
