//#ifdef GL_ES
//#version 300 es
//precision highp float;
//#else
//#version 150
//#endif

in vec4 f_position;
in vec4 f_color;

out vec4 out_FragColor;

void main()
{
    out_FragColor = f_color;
}
