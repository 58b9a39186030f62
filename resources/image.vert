//#ifdef GL_ES
//#version 300 es
//precision highp float;
//#else
//#version 150
//#endif

uniform mat4 mvp;

in vec4 position;
in vec4 uv;

out vec4 f_uv;

void main()
{
    f_uv = uv;
    gl_Position = mvp * position;
}
