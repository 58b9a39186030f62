//#ifdef GL_ES
//#version 300 es
//precision highp float;
//#else
//#version 150
//#endif

uniform mat4 mvp;
uniform vec4 color;

in vec4 position;

out vec4 f_color;
out vec4 f_position;

void main()
{
    f_color = color;
    f_position = position;
    gl_Position = mvp * position;
}
