/*
 * OpenGL test plumbing. GlRenderHarness attaches a 3.2 context to a visible window and is its
 * renderer. run_on_render_thread stores one job under job_mutex and triggers repaints from the
 * message loop until renderOpenGL has taken the job, run it and set job_done. GlEntryPointFailure
 * and GlShaderSourceSet each swap a process-wide lookup for a function here that serves shared
 * globals, and restore the previous lookup when destroyed. A second instance of either replaces
 * the first one's settings and record. GlAlertBoxes finds alert windows among the desktop's
 * top-level components.
 */
#include "support/GLTestSupport.h"
#include "support/TestSupport.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <dlfcn.h>
#include <link.h>

/** The framework never frees the visual it gets for the window of each
    OpenGL context (juce_OpenGL_linux_X11.h, glXGetVisualFromFBConfig). */
extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer calls this hook at start-up; each line is a leak: pattern matched against the
// frames of a leak's allocation stack.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n";
}

namespace quorvane_test
{
using namespace juce::gl;

//==============================================================================
namespace
{
    /** Mesa unloads its DRI driver when the last context goes; what the driver
        still holds then shows up as leaks from an unknown module, which no
        suppression can name. Kept loaded, the driver's memory stays reachable. */
    void keep_gl_driver_loaded()
    {
        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*)
        {
            // Only libraries whose path contains /dri/. RTLD_NOLOAD takes a reference only to a
            // library that is already loaded, and RTLD_NODELETE keeps it mapped after its last
            // dlclose.
            if (info->dlpi_name != nullptr && std::strstr (info->dlpi_name, "/dri/") != nullptr)
                dlopen (info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);

            // Returning 0 makes dl_iterate_phdr go on to the next library.
            return 0;
        }, nullptr);
    }
} // namespace

GlRenderHarness::GlRenderHarness (int width, int height)
    : area_width (width), area_height (height), window (std::make_unique<juce::Component> ("gl test window"))
{
    window->setBounds (40, 40, width, height);
    window->setOpaque (true);
    window->addToDesktop (0);
    window->setVisible (true);

    gl_context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // With component painting and continuous repainting off, frames come only from the
    // triggerRepaint calls in run_on_render_thread.
    gl_context.setComponentPaintingEnabled (false);
    gl_context.setContinuousRepainting (false);
    // The renderer is set before attachTo, so the first frame of the new context already reaches
    // renderOpenGL.
    gl_context.setRenderer (this);
    gl_context.attachTo (*window);
}

GlRenderHarness::~GlRenderHarness()
{
    // This must run before detach, while the context and its driver are still loaded.
    keep_gl_driver_loaded();
    gl_context.detach();
    window = nullptr;
}

bool GlRenderHarness::run_on_render_thread (std::function<void()> new_job, int timeout_milliseconds)
{
    {
        const std::lock_guard<std::mutex> guard (job_mutex);
        // A new job replaces any job still pending, and job_done is reset so the poll below waits
        // for this job.
        job = std::move (new_job);
        job_done = false;
    }

    // A request made before the context exists is lost; asking again costs an
    // empty frame at most.
    const auto finished = pump_until ([this]
    {
        {
            const std::lock_guard<std::mutex> guard (job_mutex);

            if (job_done)
                return true;
        }

        gl_context.triggerRepaint();
        return false;
    }, timeout_milliseconds);

    if (! finished)
    {
        const std::lock_guard<std::mutex> guard (job_mutex);
        // After a time-out the job is dropped, so a later frame cannot run it with references the
        // caller has already left behind. job_done is set back to true.
        job = nullptr;
        job_done = true;
    }

    return finished;
}

void GlRenderHarness::renderOpenGL()
{
    std::function<void()> current;

    {
        const std::lock_guard<std::mutex> guard (job_mutex);
        // The job is moved out under the lock and run without it, so the message thread's polling
        // is not held up while the job draws.
        current = std::move (job);
        job = nullptr;
    }

    // A repaint with no pending job draws nothing and leaves job_done unchanged.
    if (current == nullptr)
        return;

    current();

    const std::lock_guard<std::mutex> guard (job_mutex);
    job_done = true;
}

juce::Image GlRenderHarness::read_frame()
{
    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const auto w = viewport[2];
    const auto h = viewport[3];

    // Four RGBA bytes per pixel. Alignment 1 keeps rows packed without padding, which the index
    // arithmetic below assumes.
    std::vector<juce::uint8> pixels ((size_t) (w * h * 4));
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (viewport[0], viewport[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    juce::Image frame (juce::Image::ARGB, w, h, true);

    // OpenGL rows run bottom to top.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // The row is flipped: with h = 100, image row 0 reads GL row 99.
            const auto* p = &pixels[(size_t) (((h - 1 - y) * w + x) * 4)];
            frame.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
        }
    }

    return frame;
}

void GlRenderHarness::clear (juce::Colour colour)
{
    // glClear honours the depth write mask, so depth writes are enabled for the depth buffer to be
    // cleared.
    glDepthMask (GL_TRUE);
    glClearColor (colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

//==============================================================================
namespace
{
    // The lookups are plain function pointers, so what they serve lives here.
    std::mutex stand_in_mutex;
    // Names for which the entry-point lookup answers null; set by GlEntryPointFailure.
    std::set<std::string> missing_entry_points;
    std::vector<std::string> requested_entry_points;
    // Resource name to shader text; set by GlShaderSourceSet.
    std::map<std::string, std::string> shader_sources;
    std::vector<std::string> requested_resources;

    void* entry_point_stand_in (const char* name)
    {
        {
            const std::lock_guard<std::mutex> guard (stand_in_mutex);
            requested_entry_points.emplace_back (name);

            // The name is recorded before a listed name is refused, so requested() also shows the
            // failed lookups.
            if (missing_entry_points.count (name) != 0)
                return nullptr;
        }

        return juce::OpenGLHelpers::getExtensionFunction (name);
    }

    const char* resource_stand_in (const char* name, int& size)
    {
        {
            const std::lock_guard<std::mutex> guard (stand_in_mutex);
            // A null name is recorded and looked up as the empty string.
            requested_resources.emplace_back (name != nullptr ? name : "");

            if (const auto found = shader_sources.find (name != nullptr ? name : ""); found != shader_sources.end())
            {
                size = (int) found->second.size();
                // The pointer points into the map's string, so it stays valid until shader_sources
                // is replaced.
                return found->second.c_str();
            }
        }

        return BinaryData::getNamedResource (name, size);
    }
} // namespace

GlEntryPointFailure::GlEntryPointFailure (std::vector<std::string> missing_names)
{
    {
        const std::lock_guard<std::mutex> guard (stand_in_mutex);
        // Duplicate names collapse in the set, and the record of earlier lookups starts empty.
        missing_entry_points = std::set<std::string> (missing_names.begin(), missing_names.end());
        requested_entry_points.clear();
    }

    // The lookup that was in place is kept, so the destructor can put it back.
    previous = quillet::gl::set_entry_point_lookup (entry_point_stand_in);
}

GlEntryPointFailure::~GlEntryPointFailure()
{
    quillet::gl::set_entry_point_lookup (previous);
}

std::vector<std::string> GlEntryPointFailure::requested() const
{
    const std::lock_guard<std::mutex> guard (stand_in_mutex);
    // A copy is taken under the lock, because the render thread may still be recording names.
    return requested_entry_points;
}

GlShaderSourceSet::GlShaderSourceSet (std::map<std::string, std::string> sources)
{
    {
        const std::lock_guard<std::mutex> guard (stand_in_mutex);
        shader_sources = std::move (sources);
        requested_resources.clear();
    }

    previous = quillet::GLGraphicsTestAccess::set_resource_lookup (resource_stand_in);
}

GlShaderSourceSet::~GlShaderSourceSet()
{
    quillet::GLGraphicsTestAccess::set_resource_lookup (previous);
}

std::vector<std::string> GlShaderSourceSet::requested() const
{
    const std::lock_guard<std::mutex> guard (stand_in_mutex);
    return requested_resources;
}

//==============================================================================
namespace
{
    std::vector<juce::AlertWindow*> alert_boxes()
    {
        std::vector<juce::AlertWindow*> boxes;
        auto& desktop = juce::Desktop::getInstance();

        // Only top-level desktop components are searched, so an alert window shown inside another
        // component is not found.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                boxes.push_back (box);

        return boxes;
    }
} // namespace

juce::AlertWindow* GlAlertBoxes::find (const juce::String& title)
{
    // The first box with that name wins; later boxes with the same title are not reached.
    for (auto* box : alert_boxes())
        if (box->getName() == title)
            return box;

    return nullptr;
}

juce::AlertWindow* GlAlertBoxes::wait_for (const juce::String& title, int timeout_milliseconds)
{
    // After the wait, find runs once more, so on a time-out the result is null.
    pump_until ([&] { return find (title) != nullptr; }, timeout_milliseconds);
    return find (title);
}

juce::StringArray GlAlertBoxes::button_texts (const juce::AlertWindow& box)
{
    juce::StringArray texts;

    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

int GlAlertBoxes::count()
{
    return (int) alert_boxes().size();
}

void GlAlertBoxes::dismiss_all()
{
    // Boxes posted from another thread may still be on their way.
    pump_messages (50);

    for (auto* box : alert_boxes())
        box->exitModalState (0);

    // Waits up to 10 s for the boxes to leave the desktop.
    pump_until ([] { return count() == 0; }, 10000);
}
} // namespace quorvane_test
