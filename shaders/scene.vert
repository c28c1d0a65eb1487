#version 450

// Places each vertex of the cube with the model matrix of its instance and hands colour, params and
// the view-space lighting inputs on to the fragment program.

layout(std140, set = 0, binding = 0) uniform UniformBufferObject {
    mat4 view;
    mat4 proj;
    vec4 light_ambient;
    vec4 light0_pos;
    vec4 light0_color;  // carried for the CPU side's layout; not read here
    float light0_radius;
} ubo;

struct ModelData {
    mat4 model;
    vec4 params;
};

// One record per instance of the frame, indexed by the instance index: the draw starts at 0.
layout(std430, set = 0, binding = 2) readonly buffer StorageBuffer {
    ModelData data[];
} sbo;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inColor;
layout(location = 3) in vec2 inTexCoord;

layout(location = 0) out vec3 fragColor;
layout(location = 1) out vec2 fragTexCoord;
layout(location = 2) out vec3 fragNormal;
layout(location = 3) out vec4 fragLightPos;
layout(location = 4) out vec4 fragViewPos;
layout(location = 5) out float fragLightRadius;
layout(location = 6) out vec4 fragLightAmbient;
layout(location = 7) out vec4 fragParams;

void main() {
    mat4 mv = ubo.view * sbo.data[gl_InstanceIndex].model;
    // Model matrices scale unevenly and mirror, so normals need the inverse transpose.
    mat3 nm = inverse(transpose(mat3(mv)));

    fragViewPos = mv * vec4(inPosition, 1.0);
    fragNormal = normalize(nm * inNormal);
    fragLightPos = ubo.view * ubo.light0_pos;

    mat4 mvp = ubo.proj * mv;
    gl_Position = mvp * vec4(inPosition, 1.0);

    fragColor = inColor;
    fragTexCoord = inTexCoord;
    fragLightRadius = ubo.light0_radius;
    fragLightAmbient = ubo.light_ambient;
    fragParams = sbo.data[gl_InstanceIndex].params;
}
