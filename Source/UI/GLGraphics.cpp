/*
 * Resolves OpenGL 3 entry points on every call through a lookup that can be swapped, builds three
 * shader programs from named resources when constructed, and draws pixel-space lines and images.
 * Each drawing call makes a vertex array and buffer, uploads its vertices, points attributes at
 * them, draws, and deletes both objects again, so only the shader programs outlive a call. Shader
 * sources come through resource_lookup and get a version line put in front. Every failure in
 * loading, compiling, binding or linking goes through report_error, which prints, shows a warning
 * box and answers false.
 */
#include "UI/GLGraphics.h"

#include "BinaryData.h"
#include "vq_debugging/Logger.h"
#include "vq_debugging/MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <iostream>

namespace quillet
{
//==============================================================================
namespace gl
{
    namespace
    {
        // Null means no lookup is in place, and find_entry_point falls back to the framework's
        // extension lookup; the pointer is a standalone value, hence relaxed ordering.
        std::atomic<Entry_point_lookup> entry_point_lookup { nullptr };
    }

    void* find_entry_point (const char* name)
    {
        // A lookup that is in place answers for every name, null answers included; the framework's
        // lookup is not consulted then.
        if (const auto lookup = entry_point_lookup.load (std::memory_order_relaxed))
            return lookup (name);

        return juce::OpenGLHelpers::getExtensionFunction (name);
    }

    Entry_point_lookup set_entry_point_lookup (Entry_point_lookup lookup) noexcept
    {
        // Answering the previous lookup lets a caller put it back afterwards.
        return entry_point_lookup.exchange (lookup, std::memory_order_relaxed);
    }

// Each wrapper looks its function up on every call: a context may come from a
// different driver than the one before, so nothing is cached. The local
// pointer bears the wrapper's name, so the report reads "glBufferData && ...".
#define QUILLET_GL_WRAPPER(name, parameters, arguments)                                                          \
    void name parameters                                                                                         \
    {                                                                                                            \
        const auto name = reinterpret_cast<decltype (&::quillet::gl::name)> (find_entry_point (#name));          \
        VQ_ASSERT (name && "Your machine does not have sufficient OpenGL support. Please update your drivers and/or OS."); \
        if (name != nullptr)                                                                                     \
            name arguments;                                                                                      \
    }

    // Each line expands to a function in quillet::gl; decltype of &::quillet::gl::name is that
    // wrapper's own type, so the found pointer is cast to exactly the declared signature.
    QUILLET_GL_WRAPPER (glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
    QUILLET_GL_WRAPPER (glGenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays))
    QUILLET_GL_WRAPPER (glBindVertexArray, (GLuint array), (array))
    QUILLET_GL_WRAPPER (glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
    QUILLET_GL_WRAPPER (glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage))
    QUILLET_GL_WRAPPER (glVertexAttribPointer,
                        (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
                        (index, size, type, normalized, stride, pointer))
    QUILLET_GL_WRAPPER (glEnableVertexAttribArray, (GLuint index), (index))
    QUILLET_GL_WRAPPER (glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
    QUILLET_GL_WRAPPER (glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))
    QUILLET_GL_WRAPPER (glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name))

#undef QUILLET_GL_WRAPPER
} // namespace gl

//==============================================================================
namespace
{
    using namespace juce::gl;

    /** The vertex array and buffer that one drawing call makes, fills and deletes. */
    struct Vertex_objects
    {
        // Zero names no OpenGL object; the glGen calls overwrite both fields.
        GLuint vertex_array = 0;
        GLuint buffer = 0;
    };

    // Leaves the array and the buffer bound, which add_attribute relies on: glVertexAttribPointer
    // records the bound GL_ARRAY_BUFFER into the bound vertex array. glBufferData copies the data,
    // so the caller's storage need only last through this call.
    Vertex_objects make_vertex_objects (const void* data, size_t bytes)
    {
        Vertex_objects objects;
        gl::glGenVertexArrays (1, &objects.vertex_array);
        gl::glGenBuffers (1, &objects.buffer);
        gl::glBindVertexArray (objects.vertex_array);
        gl::glBindBuffer (GL_ARRAY_BUFFER, objects.buffer);
        gl::glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) bytes, data, GL_DYNAMIC_DRAW);
        return objects;
    }

    // Two floats per vertex. With a buffer bound, the pointer argument is a byte offset into it; a
    // stride of 0 means tightly packed.
    void add_attribute (GLuint location, GLsizei stride, size_t offset)
    {
        gl::glVertexAttribPointer (location, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*> (offset));
        gl::glEnableVertexAttribArray (location);
    }

    // Unbinds each object before deleting it, so no deleted name stays bound to the context.
    void delete_vertex_objects (Vertex_objects& objects)
    {
        gl::glBindBuffer (GL_ARRAY_BUFFER, 0);
        gl::glDeleteBuffers (1, &objects.buffer);
        gl::glBindVertexArray (0);
        gl::glDeleteVertexArrays (1, &objects.vertex_array);
    }

    /** Makes the program current and hands it the projection of the area
        (left, top) .. (right, bottom) onto the viewport. */
    void use_with_projection (const juce::OpenGLShaderProgram& program, float left, float top, float right, float bottom)
    {
        // y grows downward in the caller's units: top maps to +1, bottom to -1.
        const auto projection = glm::ortho (left, right, bottom, top, -1.0f, 1.0f);

        // The program must be current first, since glUniform writes to the current program.
        program.use();
        glUniformMatrix4fv (glGetUniformLocation (program.getProgramID(), "mvp"), 1, GL_FALSE, glm::value_ptr (projection));
    }

    // The switch covers all three modes; the trailing return only serves values outside the enum.
    GLenum primitive_of (GLGraphics::Mode mode)
    {
        switch (mode)
        {
            case GLGraphics::Mode::LINES:          return GL_LINES;
            case GLGraphics::Mode::LINE_STRIP:     return GL_LINE_STRIP;
            case GLGraphics::Mode::TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
        }

        return GL_LINES;
    }

    juce::String describe_attribute (const juce::String& attribute_name,
                                     const juce::String& program_name,
                                     const juce::String& vertex_shader_name,
                                     const juce::String& fragment_shader_name)
    {
        // Builds the multi-line message that report_error prints and shows.
        return "name: " + attribute_name + "\n"
             + "program: " + program_name
             + "\nvertext shader:" + vertex_shader_name
             + "\nfragment shader:" + fragment_shader_name;
    }
} // namespace

// Starts at the compiled-in resource table; a test can exchange it.
std::atomic<GLGraphics::Resource_lookup> GLGraphics::resource_lookup { &BinaryData::getNamedResource };

//==============================================================================
GLGraphics::GLGraphics (const juce::OpenGLContext& context)
    : line_shader (context),
      dashed_line_shader (context),
      image_shader (context)
{
    // Every failure has been reported by the time this returns; a layer whose
    // building failed is drawn with all the same.
    compile_shaders();
}

// The && stops at the first program that fails, so later programs are not built and only one
// failure is reported. The constructor ignores the result.
bool GLGraphics::compile_shaders()
{
    return compile_and_link (line_shader, "line.glsl", "line.vert", "line.frag", { "position" })
        && compile_and_link (dashed_line_shader, "dashed_line.glsl", "line.vert", "dashed_line.frag", { "position" })
        && compile_and_link (image_shader, "image.glsl", "image.vert", "image.frag", { "position", "uv" });
}

// Index i of attribute_names becomes location i: "position" 0 and "uv" 1, the locations that
// draw_lines and draw_image give to add_attribute. Bindings only take effect at the next link, so
// they come before link().
bool GLGraphics::compile_and_link (juce::OpenGLShaderProgram& program,
                                   const juce::String& program_name,
                                   const juce::String& vertex_shader_name,
                                   const juce::String& fragment_shader_name,
                                   const Attribute_names& attribute_names)
{
    if (! compile_shader (program, vertex_shader_name, fragment_shader_name))
        return false;

    for (size_t i = 0; i < attribute_names.size(); ++i)
    {
        gl::glBindAttribLocation (program.getProgramID(), (GLuint) i, attribute_names[i].toRawUTF8());

        // The context's error flag is read right after each bind, so a failure names the attribute
        // that caused it.
        if (const auto error = glGetError(); error != GL_NO_ERROR)
            return report_error ("failed to bind attribute location",
                                 describe_attribute (attribute_names[i], program_name, vertex_shader_name, fragment_shader_name)
                                     + "\nerror:" + juce::String::toHexString ((int) error));
    }

    // The framework's last error holds the linker's log.
    if (! program.link())
        return report_error ("failed to link shader program " + program_name, program.getLastError());

    // The linker drops attributes that no shader uses; they would silently
    // read nothing, so they count as a failed binding.
    for (size_t i = 0; i < attribute_names.size(); ++i)
        if (glGetAttribLocation (program.getProgramID(), attribute_names[i].toRawUTF8()) != (GLint) i)
            return report_error ("failed to bind attribute location",
                                 describe_attribute (attribute_names[i], program_name, vertex_shader_name, fragment_shader_name));

    return true;
}

// The fragment shader is not tried once the vertex shader fails.
bool GLGraphics::compile_shader (juce::OpenGLShaderProgram& program,
                                 const juce::String& vertex_shader_name,
                                 const juce::String& fragment_shader_name)
{
    if (! program.addShader (get_shader_source (vertex_shader_name), GL_VERTEX_SHADER))
        return report_error ("failed to compile " + vertex_shader_name, program.getLastError());

    if (! program.addShader (get_shader_source (fragment_shader_name), GL_FRAGMENT_SHADER))
        return report_error ("failed to compile " + fragment_shader_name, program.getLastError());

    return true;
}

juce::String GLGraphics::get_shader_source (const juce::String& file_name)
{
    // The last dot becomes an underscore: "line.vert" is looked up as "line_vert"; a name without
    // a dot is used as it stands.
    const auto dot = file_name.lastIndexOfChar ('.');
    const auto resource_name = dot < 0 ? file_name
                                       : file_name.substring (0, dot) + "_" + file_name.substring (dot + 1);

    int size = 0;
    // The lookup sets size; the text is read by that length, not up to a terminator.
    const auto* data = resource_lookup.load (std::memory_order_relaxed) (resource_name.toRawUTF8(), size);

    if (data == nullptr)
    {
        // The empty text goes on to the compiler, which reports what it makes of it.
        report_error ("failed to load shader",
                      "resource not found:\nfile name:" + file_name + "\nresource_name:" + resource_name);
        return {};
    }

    return patch_shader (juce::String::fromUTF8 (data, size));
}

// GLSL takes #version only before anything else, so the resources carry none of their own.
juce::String GLGraphics::patch_shader (const juce::String& source)
{
    return "#version 150\n" + source;
}

// Always answers false, so callers can return its result as their failure.
bool GLGraphics::report_error (const juce::String& title, const juce::String& message)
{
    std::cerr << "********[" << title << "]********" << std::endl;
    std::cerr << message << std::endl;

    vq::show_warning_box (title, message, "ok");

    return false;
}

//==============================================================================
void GLGraphics::draw_lines (int width, int height, const juce::Colour& colour, const Vertices& vertices, bool dashed, Mode mode)
{
    // The area's left and top edges lie at -1: the caller's point (x, y) falls
    // on the window's pixel corner (x + 1, y + 1).
    const auto& shader = dashed ? dashed_line_shader : line_shader;
    // The right and bottom edges at width - 1 and height - 1 keep the area width by height units:
    // width 800 spans -1 to 799.
    use_with_projection (shader, -1.0f, -1.0f, (float) (width - 1), (float) (height - 1));

    // Colour bytes 0 to 255 become floats 0 to 1 for the "color" uniform.
    glUniform4f (glGetUniformLocation (shader.getProgramID(), "color"),
                 colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f, colour.getAlpha() / 255.0f);

    // Additive: overlapping curves add up.
    glDisable (GL_DEPTH_TEST);
    // With depth testing and depth writes off, only the order of drawing decides what lies on top.
    glDepthMask (GL_FALSE);
    glEnable (GL_BLEND);
    // The source is scaled by its alpha and added to what is there: red at alpha 0.5 adds 0.5 to
    // the red already drawn.
    glBlendFunc (GL_SRC_ALPHA, GL_ONE);

    // Eight bytes per vertex, by the static_assert on Vertex: 1024 points upload 8192 bytes.
    auto objects = make_vertex_objects (vertices.data(), vertices.size() * sizeof (Vertex));
    // Location 0 is "position", bound in compile_and_link; stride 0 because the points lie packed.
    add_attribute (0, 0, 0);

    // The count is in vertices, not floats; an empty list draws nothing.
    glDrawArrays (primitive_of (mode), 0, (GLsizei) vertices.size());

    delete_vertex_objects (objects);
}

// width and height give the projected area, x and y the image's top-left corner in it, and scale
// multiplies the image's own size.
void GLGraphics::draw_image (int x, int y, int width, int height, const juce::Image& image, float scale)
{
    // The framework cannot make a texture of a null image (it would read
    // through a null pointer); there is nothing to draw either.
    if (! image.isValid())
        return;

    // The framework stores the image upside down at the top of a texture that
    // may be larger than the image.
    juce::OpenGLTexture texture;
    texture.loadImage (image);
    texture.bind();

    // Unlike draw_lines the area starts at 0, so (x, y) is the pixel corner itself.
    use_with_projection (image_shader, 0.0f, 0.0f, (float) width, (float) height);
    glUniform1i (glGetUniformLocation (image_shader.getProgramID(), "tex0"), 0);

    // The framework's images hold premultiplied colours.
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDepthMask (GL_FALSE);
    glEnable (GL_BLEND);
    // GL_ONE for the source because premultiplied colours already carry their alpha.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const auto w = (float) image.getWidth();
    const auto h = (float) image.getHeight();
    // u is the part of the texture's width the image covers: 100 pixels in a 128-wide texture give
    // 0.78125. Being upside down at the top, the image fills v from 1 - h / H to 1: 50 rows in a
    // 64-high texture give v = 0.21875.
    const auto u = w / (float) texture.getWidth();
    const auto v = 1.0f - h / (float) texture.getHeight();
    const auto left = (float) x;
    const auto top = (float) y;
    const auto right = left + w * scale;
    const auto bottom = top + h * scale;

    // Top-left, bottom-left, top-right, bottom-right: a strip of two triangles over the rectangle,
    // with the image's top row at v = 1.
    const Image_vertices corners { { { left, top }, { 0.0f, 1.0f } },
                                   { { left, bottom }, { 0.0f, v } },
                                   { { right, top }, { u, 1.0f } },
                                   { { right, bottom }, { u, v } } };

    auto objects = make_vertex_objects (corners.data(), corners.size() * sizeof (Image_vertex));
    // With the 16-byte layout, position lies at offset 0 and uv at offset 8.
    add_attribute (0, sizeof (Image_vertex), offsetof (Image_vertex, position));
    add_attribute (1, sizeof (Image_vertex), offsetof (Image_vertex, uv));

    glDrawArrays (GL_TRIANGLE_STRIP, 0, (GLsizei) corners.size());
    texture.unbind();

    delete_vertex_objects (objects);
    // The texture is made and freed on every call, like the vertex objects.
    texture.release();
}
} // namespace quillet
