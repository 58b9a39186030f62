#pragma once

#include <juce_opengl/juce_opengl.h>

#include <glm/vec2.hpp>

#include <atomic>
#include <vector>

namespace quillet
{
/** The OpenGL 3 functions that the drawing layer needs beyond OpenGL 1.1.
    Each call resolves its entry point anew from the driver; when the driver
    lacks it, the call makes an assertion report and does nothing. They carry
    the OpenGL names, in a namespace of their own, because the framework
    declares the driver's functions under the same names. */
namespace gl
{
    /** Finds an OpenGL entry point by name; null when the driver has none. */
    using Entry_point_lookup = void* (*) (const char* name);

    /** The lookup the wrappers use: the platform's (GLX) unless another has been
        put in place, as a test does to play a driver without some function. */
    void* find_entry_point (const char* name);

    /** Puts a lookup in place (null: the platform's) and answers the one before. */
    Entry_point_lookup set_entry_point_lookup (Entry_point_lookup lookup) noexcept;

    void glGenBuffers (GLsizei n, GLuint* buffers);
    void glGenVertexArrays (GLsizei n, GLuint* arrays);
    void glBindVertexArray (GLuint array);
    void glBindBuffer (GLenum target, GLuint buffer);
    void glBufferData (GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    void glVertexAttribPointer (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer);
    void glEnableVertexAttribArray (GLuint index);
    void glDeleteBuffers (GLsizei n, const GLuint* buffers);
    void glDeleteVertexArrays (GLsizei n, const GLuint* arrays);
    void glBindAttribLocation (GLuint program, GLuint index, const GLchar* name);
} // namespace gl

/** The analyser display's OpenGL drawing layer: three shader programs and two
    drawing operations in pixel coordinates. Lives on the render thread of one
    context. */
class GLGraphics
{
public:
    /** Two floats, x to the right and y downward, in the caller's pixel units. */
    using Vertex = glm::vec2;
    using Vertices = std::vector<Vertex>;

    enum class Mode
    {
        LINES,
        LINE_STRIP,
        TRIANGLE_STRIP
    };

    struct Image_vertex
    {
        Image_vertex() = default;
        Image_vertex (const Vertex& p, const Vertex& t) : position (p), uv (t) {}

        Vertex position { 0.0f, 0.0f };
        Vertex uv { 0.0f, 0.0f };
    };
    using Image_vertices = std::vector<Image_vertex>;

    static_assert (sizeof (Vertex) == 8, "vertices are uploaded as they lie");
    static_assert (sizeof (Image_vertex) == 16, "image vertices are uploaded as they lie");

    explicit GLGraphics (const juce::OpenGLContext& context);

    void draw_lines (int width, int height, const juce::Colour& colour, const Vertices& vertices, bool dashed, Mode mode);

    void draw_image (int x, int y, int width, int height, const juce::Image& image, float scale);

private:
    juce::OpenGLShaderProgram line_shader;
    juce::OpenGLShaderProgram dashed_line_shader;
    juce::OpenGLShaderProgram image_shader;

    using Attribute_names = std::vector<juce::String>;

    bool compile_and_link (juce::OpenGLShaderProgram& program,
                           const juce::String& program_name,
                           const juce::String& vertex_shader_name,
                           const juce::String& fragment_shader_name,
                           const Attribute_names& attribute_names);

    bool compile_shaders();

    static bool report_error (const juce::String& title, const juce::String& message);
    static juce::String get_shader_source (const juce::String& file_name);
    static juce::String patch_shader (const juce::String& source);
    static bool compile_shader (juce::OpenGLShaderProgram& program,
                                const juce::String& vertex_shader_name,
                                const juce::String& fragment_shader_name);

    /** Where the shader sources come from: the resource table, or a source set
        that a test puts in place. */
    using Resource_lookup = const char* (*) (const char* resource_name, int& size);
    static std::atomic<Resource_lookup> resource_lookup;

    friend struct GLGraphicsTestAccess;
};
} // namespace quillet
