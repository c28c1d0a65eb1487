#pragma once

#include <bit>
#include <cstdint>

// The numbers the piece is made of, each named once with its reason. All scene arithmetic is single
// precision; a constant whose decimal form is inexact is written as its 32-bit pattern so that no
// compiler or reader can round it differently.
namespace quillmere::scene {

// --- Field grid -------------------------------------------------------------------------------

// Cells per side of the field; 90,000 cells keep a frame within one instanced draw.
inline constexpr std::uint32_t GRID_SIZE = 300;
inline constexpr std::uint32_t GRID_CELLS = GRID_SIZE * GRID_SIZE;
// Every cell plus the backdrop: the instance list never holds more.
inline constexpr std::uint32_t MAX_INSTANCES = GRID_CELLS + 1;

// The outer accumulator walks field x (-5.7 .. 5.7) and the real part of the sample point (-2 ..
// 2); its steps are 11.4 / 299 and 4 / 299.
inline constexpr float GRID_OUTER_START_X = std::bit_cast<float>(0xc0b66666u);  // -5.7
inline constexpr float GRID_OUTER_START_Y = std::bit_cast<float>(0xc0000000u);  // -2.0
inline constexpr float GRID_OUTER_STEP_X = std::bit_cast<float>(0x3d1c2b27u);   // 0.0381270908
inline constexpr float GRID_OUTER_STEP_Y = std::bit_cast<float>(0x3c5b2f17u);   // 0.0133779263
// The inner accumulator walks field y and the imaginary part at the same scale (0.350877) as the
// outer one, so the Julia set is not stretched; its start keeps field y off 0 in every row.
inline constexpr float GRID_INNER_START_X = std::bit_cast<float>(0xc0603332u);  // -3.50312471
inline constexpr float GRID_INNER_START_Y = std::bit_cast<float>(0xbf9d5555u);  // -1.22916663
inline constexpr float GRID_INNER_STEP_X = std::bit_cast<float>(0x3cbff509u);   // 0.0234322716
inline constexpr float GRID_INNER_STEP_Y = std::bit_cast<float>(0x3c06b4f1u);   // 0.00822185073

// Sample points swell with 1 + sin T and circle slightly by this much.
inline constexpr float SAMPLE_WOBBLE = 0.1f;
inline constexpr float SAMPLE_WOBBLE_RATE = 10.0f;

// The iteration constant circles the origin at 0.2 rad per unit of T, its distance wobbling
// between 0.8 and 1.2, so the Julia set keeps changing shape.
inline constexpr float ITERATION_CONSTANT_RATE = 0.2f;
inline constexpr float ITERATION_CONSTANT_WOBBLE = 0.2f;

// --- Opacities and tints ----------------------------------------------------------------------

inline constexpr float DIRECT_OPACITY = 1.0f;
// Reflected cells are fainter, and below 0.5 they ripple.
inline constexpr float REFLECTED_OPACITY = std::bit_cast<float>(0x3ea3d70au);  // 0.32
inline constexpr float RIPPLE_OPACITY_LIMIT = 0.5f;
// The reflection's bluish tint of red, green and blue.
inline constexpr float REFLECTED_TINT_RED = 0.5f;
inline constexpr float REFLECTED_TINT_GREEN = 0.5f;
inline constexpr float REFLECTED_TINT_BLUE = 1.5f;

// --- Fades (clock time t) ---------------------------------------------------------------------

// Opacity (t / 10)^4 until 10 s, full until 70 s, then linear to 0 at 75 s.
inline constexpr float FADE_IN_END = 10.0f;
inline constexpr float FADE_OUT_START = 70.0f;
inline constexpr float FADE_OUT_LENGTH = 5.0f;

// --- Clocks -----------------------------------------------------------------------------------

// The scene clock starts this far in the past so the first frame already shows a developed field.
inline constexpr std::int64_t CLOCK_HEAD_START_NANOSECONDS = 4'500'000'000;
// Sparse frames hurry the animation on, dense ones slow it down: below SPARSE_FILL_RATIO the speed
// is SPARSE_SPEED; from there it falls linearly over SPEED_FILL_SPAN to DENSE_SPEED at
// DENSE_FILL_RATIO and above.
inline constexpr float SPARSE_FILL_RATIO = 0.01f;
inline constexpr float SPARSE_SPEED = 5.0f;
inline constexpr float DENSE_FILL_RATIO = 0.15f;
inline constexpr float DENSE_SPEED = 0.15f;
inline constexpr float SPEED_FILL_SPAN = 0.14f;
inline constexpr float SPEED_RANGE = 4.85f;
// The fill ratio's denominator: the field's cell count.
inline constexpr float FILL_RATIO_CELLS = 90000.0f;

// --- Camera, projection, light ----------------------------------------------------------------

inline constexpr float CAMERA_DISTANCE = 10.0f;  // eye at (0, 0, 10), looking toward -z
inline constexpr float FIELD_OF_VIEW_Y = std::bit_cast<float>(0x3f490fdbu);  // pi / 4
inline constexpr float NEAR_PLANE = 0.1f;
inline constexpr float FAR_PLANE = 1000.0f;
inline constexpr float AMBIENT_LIGHT = std::bit_cast<float>(0x3c23d70au);  // 0.01, a dim floor
inline constexpr float LIGHT_HEIGHT = 0.5f;   // just in front of the field plane
inline constexpr float LIGHT_RADIUS = 10.0f;  // reaches the whole field

// --- Backdrop ---------------------------------------------------------------------------------

// A large faint slab below the field, laid flat by a quarter turn about +X.
inline constexpr float BACKDROP_DROP = -10.0f;
inline constexpr float BACKDROP_WIDTH = 100.0f;
inline constexpr float BACKDROP_DEPTH = 10.0f;
inline constexpr float BACKDROP_THICKNESS = 0.1f;
inline constexpr float QUARTER_TURN = std::bit_cast<float>(0x3fc90fdbu);  // pi / 2
inline constexpr float BACKDROP_OPACITY = 0.05f;
inline constexpr float BACKDROP_TINT_RED = 0.0f;
inline constexpr float BACKDROP_TINT_GREEN = 1.5f;
inline constexpr float BACKDROP_TINT_BLUE = 1.0f;

// --- Instance evaluation ----------------------------------------------------------------------

inline constexpr std::uint32_t ITERATION_LIMIT = 100;
inline constexpr float ESCAPE_BOUND = 4.0f;  // on the squared modulus; equality continues
// Cells whose iteration value is below this are not drawn, unless they lie on the text.
inline constexpr float ITERATION_CUT_OFF = std::bit_cast<float>(0x3d4ccccdu);  // 0.05
// The spin axis: (0.2, 1.0, 0.5) normalised, so every needle turns off all three axes.
inline constexpr float SPIN_AXIS_X = std::bit_cast<float>(0x3e3450fcu);  // 0.17609018
inline constexpr float SPIN_AXIS_Y = std::bit_cast<float>(0x3f61653bu);  // 0.8804509
inline constexpr float SPIN_AXIS_Z = std::bit_cast<float>(0x3ee1653bu);  // 0.44022545
inline constexpr float PI = std::bit_cast<float>(0x40490fdbu);
inline constexpr float DEGREES_TO_RADIANS = std::bit_cast<float>(0x3c8efa35u);
inline constexpr float FULL_TURN_DEGREES = 360.0f;
// The beat: 42.5 beats a minute as an angular frequency, 2 pi * 42.5 / 60.
inline constexpr float PULSE_FREQUENCY = std::bit_cast<float>(0x408e6b3bu);  // 4.4505897
// The tilt swings four times a beat, by up to TILT_DEGREES either way.
inline constexpr float TILT_FREQUENCY = std::bit_cast<float>(0x418e6b3bu);  // 17.802359
inline constexpr float TILT_DEGREES = 10.0f;
// Needles are at most this thick across the field plane...
inline constexpr float BASE_SCALE = std::bit_cast<float>(0x3ba3d70au);  // 0.005
// ...and text cells settle a little thinner, standing out by height instead.
inline constexpr float TEXT_SCALE = std::bit_cast<float>(0x3b656042u);  // 0.0035
inline constexpr float TEXT_HEIGHT = 4.0f;
inline constexpr float TEXT_LENGTH = 0.1f;
// Over the first minute the needles grow from cubes into pulsing needles and the text rises.
inline constexpr float RAMP_SECONDS = 60.0f;
inline constexpr float RIPPLE_SPEED = 0.75f;
inline constexpr float RIPPLE_WAVE_NUMBER = 10.0f;
inline constexpr float RIPPLE_OPACITY = 0.1f;
inline constexpr float TEXT_RIPPLE_HEIGHT = 0.1f;
// The cone: a cell stands higher by half its distance from the centre.
inline constexpr float CONE_SLOPE = 0.5f;
inline constexpr float WAVE_RATE = 30.0f;
// The height wave grows with the cube of the iteration value, up to this much.
inline constexpr float WAVE_AMPLITUDE = 0.5f;

// --- Glyph text -------------------------------------------------------------------------------

// Glyph i sits GLYPH_ADVANCE_UNITS * GLYPH_UNIT * i to the right of the anchor: 0.45 apart, 0.30
// wide.
inline constexpr float GLYPH_ADVANCE_UNITS = 3.0f;
inline constexpr float GLYPH_UNIT = 0.15f;
inline constexpr int GLYPH_ROWS = 5;
inline constexpr int GLYPH_COLUMNS = 5;
// The text enters from the right at x = 10 and drifts left by half a unit a second, wobbling at a
// quarter of the pulse and bouncing with the pulse.
inline constexpr float TEXT_START_X = 10.0f;
inline constexpr float TEXT_DRIFT = -0.5f;
inline constexpr float TEXT_WOBBLE_FREQUENCY = std::bit_cast<float>(0x3f8e6b3bu);  // 1.1126474

}  // namespace quillmere::scene
