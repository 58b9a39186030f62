#pragma once

#include "UI/GLGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillet
{
/** Reaches the drawing layer's private steps. */
struct GLGraphicsTestAccess
{
    using Attribute_names = GLGraphics::Attribute_names;
    using Resource_lookup = GLGraphics::Resource_lookup;

    static bool compile_and_link (GLGraphics& graphics,
                                  juce::OpenGLShaderProgram& program,
                                  const juce::String& program_name,
                                  const juce::String& vertex_shader_name,
                                  const juce::String& fragment_shader_name,
                                  const Attribute_names& attribute_names)
    {
        return graphics.compile_and_link (program, program_name, vertex_shader_name, fragment_shader_name, attribute_names);
    }

    static juce::String get_shader_source (const juce::String& file_name) { return GLGraphics::get_shader_source (file_name); }
    static bool report_error (const juce::String& title, const juce::String& message) { return GLGraphics::report_error (title, message); }

    static GLuint line_program (const GLGraphics& g)        { return g.line_shader.getProgramID(); }
    static GLuint dashed_line_program (const GLGraphics& g) { return g.dashed_line_shader.getProgramID(); }
    static GLuint image_program (const GLGraphics& g)       { return g.image_shader.getProgramID(); }

    static Resource_lookup set_resource_lookup (Resource_lookup lookup) { return GLGraphics::resource_lookup.exchange (lookup); }
};
} // namespace quillet

namespace quorvane_test
{
/** A window of its own with an OpenGL 3.2 core context attached, on the
    display the tests run on. Jobs run on the context's render thread, inside a
    frame, with the context current; the caller's message loop runs meanwhile.
    Frames come only when a job asks for one. */
class GlRenderHarness : private juce::OpenGLRenderer
{
public:
    GlRenderHarness (int width, int height);
    ~GlRenderHarness() override;

    /** Runs the job in the next frame; false when no frame came in time. */
    bool run_on_render_thread (std::function<void()> job, int timeout_milliseconds = 30000);

    /** The size of the drawing area in pixels (the viewport of every frame). */
    int width() const noexcept  { return area_width; }
    int height() const noexcept { return area_height; }

    juce::OpenGLContext& context() noexcept { return gl_context; }

    /** Within a job: the frame as drawn so far, top row first. Alpha is set
        opaque, since the window's pixel format need not keep it. */
    static juce::Image read_frame();

    /** Within a job: clears the frame to the colour. */
    static void clear (juce::Colour colour);

private:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override;
    void openGLContextClosing() override {}

    const int area_width, area_height;
    std::unique_ptr<juce::Component> window;
    juce::OpenGLContext gl_context;

    std::mutex job_mutex;
    std::function<void()> job;
    bool job_done = true;
};

/** While it lives, the OpenGL entry-point lookup behind quillet::gl finds
    nothing for the names given and the driver's function for every other;
    every name asked for is recorded. */
class GlEntryPointFailure
{
public:
    explicit GlEntryPointFailure (std::vector<std::string> missing_names);
    ~GlEntryPointFailure();

    /** The names asked for so far, in order. */
    std::vector<std::string> requested() const;

private:
    quillet::gl::Entry_point_lookup previous;
};

/** While it lives, the drawing layer reads its shader sources from this set,
    falling back to the resource table for names the set lacks; every resource
    name asked for is recorded. */
class GlShaderSourceSet
{
public:
    /** Resource name ("line_vert") to source text. */
    explicit GlShaderSourceSet (std::map<std::string, std::string> sources);
    ~GlShaderSourceSet();

    std::vector<std::string> requested() const;

private:
    quillet::GLGraphicsTestAccess::Resource_lookup previous;
};

/** The asynchronous message boxes on the screen. */
struct GlAlertBoxes
{
    /** The box with this title, or null. */
    static juce::AlertWindow* find (const juce::String& title);

    /** Runs the message loop until a box with this title is there. */
    static juce::AlertWindow* wait_for (const juce::String& title, int timeout_milliseconds = 10000);

    /** The texts of the box's buttons. */
    static juce::StringArray button_texts (const juce::AlertWindow& box);

    static int count();

    /** Closes every box and runs the message loop until they are gone. */
    static void dismiss_all();
};
} // namespace quorvane_test
