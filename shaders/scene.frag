#version 450

// The colour is the vertex colour times (opacity + ambient), tinted by params y, z and w; the alpha
// is the opacity, so under source-alpha blending params x fades both brightness and coverage.

layout(location = 0) in vec3 fragColor;
layout(location = 1) in vec2 fragTexCoord;
layout(location = 2) in vec3 fragNormal;
layout(location = 3) in vec4 fragLightPos;
layout(location = 4) in vec4 fragViewPos;
layout(location = 5) in float fragLightRadius;
layout(location = 6) in vec4 fragLightAmbient;
layout(location = 7) in vec4 fragParams;

layout(location = 0) out vec4 outColor;

void main() {
    // The light factor is held at 1: the piece is lit by its opacity and the ambient term alone, so
    // the light position, distance and angle inputs do not reach the colour.
    float fac = 1.0;
    vec3 color = (fragColor * (fragParams.x * fac) + fragLightAmbient.xyz * fragColor) * fragParams.yzw;
    outColor = vec4(color, fragParams.x);
}
