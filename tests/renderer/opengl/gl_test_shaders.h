// GLSL of the renderer tests, written the way the translators name things: inputs "_in_",
// varyings "_vary_", outputs "_out_", constants "_const_", textures "_tex_". One text per
// shader family: GLSL 1.20 (contexts below 3.1) and GLSL 1.40 and later.
#pragma once

struct TestShaderCode {
    const char* name;
    const char* vertex;
    const char* pixel;
};

// Position, colour and texture coordinate; the constant Transform places the vertices, Tint
// and the texture Base colour them.
inline const TestShaderCode kTexturedModern = {
    "textured",
    "in vec3 _in_Position;\n"
    "in vec4 _in_Color;\n"
    "in vec2 _in_UV;\n"
    "uniform mat4 _const_Transform;\n"
    "uniform vec4 _const_Offset[2];\n"
    "out vec4 _vary_Color;\n"
    "out vec2 _vary_UV;\n"
    "void main() {\n"
    "    gl_Position = _const_Transform * vec4(_in_Position, 1.0) + _const_Offset[1] * float(gl_InstanceID);\n"
    "    _vary_Color = _in_Color;\n"
    "    _vary_UV = _in_UV;\n"
    "}\n",
    "in vec4 _vary_Color;\n"
    "in vec2 _vary_UV;\n"
    "uniform sampler2D _tex_Base;\n"
    "uniform sampler2D _tex_Second;\n"
    "uniform vec4 _const_Tint;\n"
    "uniform ivec4 _const_Mode;\n"
    "out vec4 _out_Color;\n"
    "void main() {\n"
    "    vec4 base = texture(_tex_Base, _vary_UV);\n"
    "    if (_const_Mode.x == 1) base = texture(_tex_Second, _vary_UV);\n"
    "    if (_const_Mode.x == 2) base = vec4(1.0);\n"
    "    _out_Color = base * _vary_Color * _const_Tint;\n"
    "}\n",
};

inline const TestShaderCode kTexturedLegacy = {
    "textured",
    "attribute vec3 _in_Position;\n"
    "attribute vec4 _in_Color;\n"
    "attribute vec2 _in_UV;\n"
    "uniform mat4 _const_Transform;\n"
    "uniform vec4 _const_Offset[2];\n"
    "varying vec4 _vary_Color;\n"
    "varying vec2 _vary_UV;\n"
    "void main() {\n"
    "    gl_Position = _const_Transform * vec4(_in_Position, 1.0);\n"
    "    _vary_Color = _in_Color;\n"
    "    _vary_UV = _in_UV;\n"
    "}\n",
    "varying vec4 _vary_Color;\n"
    "varying vec2 _vary_UV;\n"
    "uniform sampler2D _tex_Base;\n"
    "uniform sampler2D _tex_Second;\n"
    "uniform vec4 _const_Tint;\n"
    "uniform ivec4 _const_Mode;\n"
    "void main() {\n"
    "    vec4 base = texture2D(_tex_Base, _vary_UV);\n"
    "    if (_const_Mode.x == 1) base = texture2D(_tex_Second, _vary_UV);\n"
    "    if (_const_Mode.x == 2) base = vec4(1.0);\n"
    "    gl_FragColor = base * _vary_Color * _const_Tint;\n"
    "}\n",
};
