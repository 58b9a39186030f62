//#ifdef GL_ES
//#version 300 es
//precision highp float;
//#else
//#version 150
//#endif

in vec4 f_position;
in vec4 f_color;

out vec4 out_FragColor;

// One-pixel dots fixed to the drawing area's grid: a fragment stays when
// floor(x) + floor(y) is odd, so lines of any length show dot, gap, dot.
void main()
{
    bool odd_column = mod(f_position.x + 1.0, 2.0) < 1.0;
    bool even_row = mod(f_position.y, 2.0) < 1.0;

    if (odd_column != even_row)
        discard;

    out_FragColor = f_color;
}
