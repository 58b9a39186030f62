//#ifdef GL_ES
//#version 300 es
//precision highp float;
//#else
//#version 150
//#endif

uniform sampler2D tex0;

in vec4 f_uv;

out vec4 out_FragColor;

// The framework's images hold premultiplied colours; they are used as stored.
void main()
{
    out_FragColor = texture(tex0, f_uv.xy);
}
