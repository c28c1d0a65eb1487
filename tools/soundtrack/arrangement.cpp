/*
 * Lays out the whole piece as one flat list of note events. A table gives each section its
 * harmony, styles and pad settings; arrange_piece walks it in order and hands each row to the
 * drum, bass, harmony and lead writers. These share a SectionWriter, which turns steps within the
 * section into frames of the piece and appends to the common list. Events are grouped by section
 * and then by part, so the list is not sorted by start time.
 */
#include "arrangement.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "timeline.hpp"

namespace soundtrack {
namespace {

// The switch in write_drums has no default, so a style added here stays silent until it gets a
// case there.
enum class DrumStyle { none, hats, half_time, roll, two_step, two_step_busy, fade_out };
enum class BassStyle { none, sub, rolling };
// The names combine three choices made in write_lead: which tune, whether it sounds an octave up,
// and whether it stops after two bars.
enum class LeadStyle { none, tease, theme, theme_answer, theme_high, theme_answer_high };
// Selects the chord table, and the breakdown also makes the lead softer and darker.
enum class Harmony { main, breakdown };

// The rows of PLANS fill these fields by position. Neighbouring fields of one type, such as the
// three pad numbers or the four flags, would swap without a compile error if their order changed.
struct SectionPlan {
    std::string_view name;
    Harmony harmony;
    DrumStyle drums;
    BassStyle bass;
    LeadStyle lead;
    double pad_level;       // the pad steps back when the drums are in
    double pad_tone_start;  // the pad's low-pass opens from here...
    double pad_tone_end;    // ...to here over the section
    bool arpeggio;
    bool riser;    // a noise sweep into the next section
    bool crash;    // a cymbal on the first beat
    bool cadence;  // the last two bars hold the home chord and let it ring out
};

// The products are whole numbers, but the division is done in double so that a fraction of a frame
// per step is kept.
constexpr double FRAMES_PER_STEP =
    static_cast<double>(SAMPLE_RATE * 60) / static_cast<double>(BEATS_PER_MINUTE * STEPS_PER_BEAT);

// One chord per bar: the pad's voicing, and the bass root two octaves below.
struct Chord {
    // MIDI notes, low to high; write_harmony spreads them across the stereo field by index. The
    // root is stored because a voicing may be an inversion: F is 57, 60, 65, with A at the bottom,
    // over the F at 29.
    std::array<double, 3> voicing;
    double root;
};

// A minor: Am F C G for the main theme, F G Em Am for the break.
constexpr std::array<Chord, BARS_PER_SECTION> MAIN_CHORDS{{
    {{57, 60, 64}, 33},
    {{57, 60, 65}, 29},
    {{55, 60, 64}, 36},
    {{55, 59, 62}, 31},
}};
// Ends on the home chord, where the main table ends on G and leads back round to it.
constexpr std::array<Chord, BARS_PER_SECTION> BREAK_CHORDS{{
    {{57, 60, 65}, 29},
    {{55, 59, 62}, 31},
    {{55, 59, 64}, 28},
    {{57, 60, 64}, 33},
}};

// Returns a reference into constant tables, so what chord_at passes on stays valid.
const std::array<Chord, BARS_PER_SECTION>& chords_of(Harmony harmony) {
    return harmony == Harmony::main ? MAIN_CHORDS : BREAK_CHORDS;
}

// clang-format off
constexpr std::array<SectionPlan, SECTION_COUNT> PLANS{{
    // name, harmony, drums, bass, lead, pad level, pad tone from, to, arpeggio, riser, crash,
    // cadence
    {"intro",             Harmony::main,      DrumStyle::none,          BassStyle::none,    LeadStyle::none,              0.9,  0.05, 0.3,  true,  false, false, false},
    {"intro, hats",       Harmony::main,      DrumStyle::hats,          BassStyle::sub,     LeadStyle::none,              0.85, 0.3,  0.45, true,  false, false, false},
    {"build",             Harmony::main,      DrumStyle::half_time,     BassStyle::sub,     LeadStyle::none,              0.75, 0.45, 0.55, true,  false, false, false},
    {"build, roll",       Harmony::main,      DrumStyle::roll,          BassStyle::sub,     LeadStyle::tease,             0.7,  0.55, 0.85, false, true,  false, false},
    {"drop",              Harmony::main,      DrumStyle::two_step,      BassStyle::rolling, LeadStyle::theme,             0.6,  0.6,  0.6,  false, false, true,  false},
    {"drop, answer",      Harmony::main,      DrumStyle::two_step_busy, BassStyle::rolling, LeadStyle::theme_answer,      0.6,  0.6,  0.65, false, false, false, false},
    {"drop, arpeggio",    Harmony::main,      DrumStyle::two_step,      BassStyle::rolling, LeadStyle::none,              0.65, 0.65, 0.7,  true,  false, false, false},
    {"break",             Harmony::breakdown, DrumStyle::none,          BassStyle::sub,     LeadStyle::theme,             0.9,  0.2,  0.5,  false, false, true,  false},
    {"build, roll",       Harmony::main,      DrumStyle::roll,          BassStyle::sub,     LeadStyle::none,              0.7,  0.5,  0.85, true,  true,  false, false},
    {"drop, high",        Harmony::main,      DrumStyle::two_step,      BassStyle::rolling, LeadStyle::theme_high,        0.6,  0.65, 0.7,  false, false, true,  false},
    {"drop, high answer", Harmony::main,      DrumStyle::two_step_busy, BassStyle::rolling, LeadStyle::theme_answer_high, 0.6,  0.7,  0.75, true,  false, false, false},
    {"ending",            Harmony::main,      DrumStyle::fade_out,      BassStyle::sub,     LeadStyle::none,              0.8,  0.6,  0.1,  true,  false, false, true},
}};
// clang-format on

// In a cadence, the third bar's chord is the home chord, held over the fourth bar.
constexpr std::int64_t CADENCE_BAR = 2;

// In a cadence, bars 0 and 1 play, bar 2 holds over and bar 3 is held. The bass and harmony
// writers skip a held bar because the notes of bar 2 already reach into it; the drums and the lead
// do not look at roles.
enum class BarRole { plays, holds_over_next, held };

BarRole role_of_bar(const SectionPlan& plan, std::int64_t bar) {
    if (!plan.cadence || bar < CADENCE_BAR) {
        return BarRole::plays;
    }
    return bar == CADENCE_BAR ? BarRole::holds_over_next : BarRole::held;
}

// A cadence goes to the home chord whatever the section's own harmony says. The bar indexes the
// table unchecked, so it must lie within the section.
const Chord& chord_at(const SectionPlan& plan, std::int64_t bar) {
    if (role_of_bar(plan, bar) != BarRole::plays) {
        return MAIN_CHORDS[0];
    }
    return chords_of(plan.harmony)[static_cast<std::size_t>(bar)];
}

// Builds the notes of one section; steps are counted from the section's first sixteenth.
class SectionWriter {
  public:
    // The list is held by reference and must outlive the writer.
    SectionWriter(std::int64_t section, std::vector<NoteEvent>& notes)
        : first_step_(section * STEPS_PER_SECTION), notes_(notes) {}

    // Times are in sixteenths from the start of the section, so step 16 is the start of its second
    // bar. The drum, crash and riser calls pass a pitch of 0.0. A caller that gives just one tone
    // value sets the start, and the end stays at 0.5.
    void add(Instrument instrument, std::int64_t step, double gate_steps, double pitch,
             double velocity, double pan = 0.0, double tone_start = 0.5, double tone_end = 0.5) {
        const std::int64_t start = frame_at_step(first_step_ + step);
        // Gates may end between steps, so they are measured from the start, not on the grid.
        const auto gate = static_cast<std::int64_t>(gate_steps * FRAMES_PER_STEP);
        notes_.push_back({instrument, start, gate, pitch, velocity, pan, tone_start, tone_end});
    }

    // One bar of a drum line: 'X' accent, 'x' normal, 'o' ghost, anything else a rest.
    void pattern(Instrument instrument, std::int64_t bar, std::string_view steps, double level,
                 double pan = 0.0) {
        // One character is one sixteenth, so a string longer than a bar would spill into the next.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double velocity = steps[i] == 'X'   ? 1.0
                                    : steps[i] == 'x' ? 0.78
                                    : steps[i] == 'o' ? 0.4
                                                      : 0.0;
            if (velocity > 0.0) {
                // The level scales the mark: a ghost at level 0.5 comes out at 0.4 * 0.5 = 0.2.
                add(instrument, bar * STEPS_PER_BAR + static_cast<std::int64_t>(i), 1.0, 0.0,
                    velocity * level, pan);
            }
        }
    }

  private:
    std::int64_t first_step_;
    std::vector<NoteEvent>& notes_;
};

// Each string is one bar, with the beats at indexes 0, 4, 8 and 12. The kicks here fall on 0 and
// 10, which the rolling bass also uses, so the two should move together.
constexpr std::string_view KICK_TWO_STEP = "X.........x.....";
constexpr std::string_view KICK_TWO_STEP_PUSH = "X.........x..o..";
constexpr std::string_view SNARE_TWO_STEP = "....X.......X...";
// The ghosts sit on 7 and 15, just before beats, and are laid over the main snare line.
constexpr std::string_view SNARE_GHOSTS = ".......o.......o";
constexpr std::string_view SNARE_FILL = "....X.......XoxX";
constexpr std::string_view HATS_EIGHTHS = "o.x.o.x.o.x.o.x.";
constexpr std::string_view HATS_SIXTEENTHS = "oxoxoxoxoxoxoxox";
constexpr std::string_view HATS_OFFBEATS = "..x...x...x...x.";
constexpr std::string_view OPEN_HAT_TURN = "..............x.";
// The same hits as KICK_TWO_STEP; the slower feel comes from the snare, which falls once a bar on
// 8 instead of on 4 and 12.
constexpr std::string_view KICK_HALF_TIME = "X.........x.....";
constexpr std::string_view SNARE_HALF_TIME = "........X.......";
constexpr std::string_view KICK_QUARTERS = "X...X...X...X...";

// Works bar by bar, laying one pattern per instrument over the others. Closed hats are panned to
// 0.25, and the open hat to the other side.
void write_drums(const SectionPlan& plan, SectionWriter& writer) {
    for (std::int64_t bar = 0; bar < BARS_PER_SECTION; ++bar) {
        const bool last_bar = bar == BARS_PER_SECTION - 1;
        switch (plan.drums) {
            case DrumStyle::none:
                break;
            case DrumStyle::hats:
                writer.pattern(Instrument::closed_hat, bar, last_bar ? HATS_EIGHTHS : HATS_OFFBEATS,
                               0.5, 0.25);
                break;
            case DrumStyle::half_time:
                writer.pattern(Instrument::kick, bar, KICK_HALF_TIME, 0.9);
                writer.pattern(Instrument::snare, bar, SNARE_HALF_TIME, 0.8);
                writer.pattern(Instrument::closed_hat, bar, HATS_EIGHTHS, 0.55, 0.25);
                break;
            case DrumStyle::roll: {
                // Quarters, eighths, then sixteenths, swelling, with a gap before the drop.
                constexpr std::array<std::int64_t, BARS_PER_SECTION> SPACING{4, 2, 1, 1};
                const std::int64_t spacing = SPACING[static_cast<std::size_t>(bar)];
                // The last bar stops after step 13, leaving two sixteenths silent. The four bars
                // thus hold 4, 8, 16 and 14 hits.
                const std::int64_t last_step = last_bar ? STEPS_PER_BAR - 2 : STEPS_PER_BAR;
                for (std::int64_t step = 0; step < last_step; step += spacing) {
                    // Progress runs over the whole section, not the bar, so the swell has no jumps
                    // at bar lines: 0.3 on the first hit and about 0.87 on the last, at step 61 of
                    // 64.
                    const double progress = static_cast<double>(bar * STEPS_PER_BAR + step) /
                                            static_cast<double>(STEPS_PER_SECTION);
                    writer.add(Instrument::snare, bar * STEPS_PER_BAR + step, 1.0, 0.0,
                               0.3 + 0.6 * progress);
                }
                // The kick joins for the last two bars. Its last hit is on step 12, so it keeps
                // clear of the gap.
                if (bar >= 2) {
                    writer.pattern(Instrument::kick, bar, KICK_QUARTERS, 0.85);
                }
                break;
            }
            case DrumStyle::two_step:
            case DrumStyle::two_step_busy: {
                const bool busy = plan.drums == DrumStyle::two_step_busy;
                // The second and fourth bars add a ghost kick on 13 to push into the next bar.
                writer.pattern(Instrument::kick, bar,
                               bar % 2 == 1 ? KICK_TWO_STEP_PUSH : KICK_TWO_STEP, 1.0);
                writer.pattern(Instrument::snare, bar, last_bar ? SNARE_FILL : SNARE_TWO_STEP, 0.9);
                writer.pattern(Instrument::snare, bar, SNARE_GHOSTS, 0.5);
                if (busy) {
                    // Doubles the backbeat on 4 and 12, in the last bar as well, where the snare
                    // plays its fill.
                    writer.pattern(Instrument::clap, bar, SNARE_TWO_STEP, 0.6);
                }
                writer.pattern(Instrument::closed_hat, bar, busy ? HATS_SIXTEENTHS : HATS_EIGHTHS,
                               0.6, 0.25);
                if (bar % 2 == 1) {
                    writer.pattern(Instrument::open_hat, bar, OPEN_HAT_TURN, 0.45, -0.2);
                }
                break;
            }
            case DrumStyle::fade_out:
                // Kick and snare fall from 0.9 and 0.7 to 0.6 and 0.45, then stop as the held
                // chord begins. The hats carry on alone, from 0.5 down to 0.2.
                if (bar < 2) {
                    writer.pattern(Instrument::kick, bar, KICK_TWO_STEP,
                                   0.9 - 0.3 * static_cast<double>(bar));
                    writer.pattern(Instrument::snare, bar, SNARE_TWO_STEP,
                                   0.7 - 0.25 * static_cast<double>(bar));
                }
                writer.pattern(Instrument::closed_hat, bar, HATS_OFFBEATS,
                               0.5 - 0.1 * static_cast<double>(bar), 0.25);
                break;
        }
    }
}

void write_bass(const SectionPlan& plan, SectionWriter& writer) {
    for (std::int64_t bar = 0; bar < BARS_PER_SECTION; ++bar) {
        const BarRole role = role_of_bar(plan, bar);
        // Striking again here would cut across the note that bar 2 is still holding.
        if (role == BarRole::held) {
            continue;
        }
        const double root = chord_at(plan, bar).root;
        const std::int64_t at = bar * STEPS_PER_BAR;
        switch (plan.bass) {
            case BassStyle::none:
                break;
            case BassStyle::sub: {
                // Gates are 15.5 steps for one bar and 31.5 for two; the missing half step
                // separates the note from the next.
                const double bars = role == BarRole::holds_over_next ? 2.0 : 1.0;
                writer.add(Instrument::sub_bass, at, bars * STEPS_PER_BAR - 0.5, root, 0.8);
                break;
            }
            case BassStyle::rolling: {
                // On the kicks, with a lift at the end of the bar into the next chord.
                const bool last_bar = bar == BARS_PER_SECTION - 1;
                // Each gate ends half a step before the next note starts: 0 to 6.5, 7 to 9.5, 10
                // to 13.5, 14 to 15.5. The line therefore never overlaps itself.
                writer.add(Instrument::bass, at, 6.5, root, 1.0, 0.0, 0.55);
                writer.add(Instrument::bass, at + 7, 2.5, root, 0.7, 0.0, 0.3);
                writer.add(Instrument::bass, at + 10, 3.5, root, 0.95, 0.0, 0.7);
                // The lift is an octave, but a fifth in the last bar: over G that is 31 + 7 = 38,
                // a D.
                writer.add(Instrument::bass, at + 14, 1.5, root + (last_bar ? 7.0 : 12.0), 0.8, 0.0,
                           0.9);
                break;
            }
        }
    }
}

// Each bar takes an equal share of the pad's tone change and starts where the bar before ended. In
// the intro, 0.05 to 0.3 gives 0.0625 a bar, so the first bar goes from 0.05 to 0.1125.
void write_harmony(const SectionPlan& plan, SectionWriter& writer) {
    const double tone_per_bar =
        (plan.pad_tone_end - plan.pad_tone_start) / static_cast<double>(BARS_PER_SECTION);
    for (std::int64_t bar = 0; bar < BARS_PER_SECTION; ++bar) {
        const BarRole role = role_of_bar(plan, bar);
        if (role == BarRole::held) {
            continue;
        }
        const Chord& chord = chord_at(plan, bar);
        const double tone_start = plan.pad_tone_start + tone_per_bar * static_cast<double>(bar);
        const std::int64_t at = bar * STEPS_PER_BAR;
        // A held chord lets go before the end, so that its release has died away by the last frame.
        const double gate =
            role == BarRole::holds_over_next ? 2.0 * STEPS_PER_BAR - 10.0 : STEPS_PER_BAR - 0.5;
        for (std::size_t i = 0; i < chord.voicing.size(); ++i) {
            // The three voices land at -0.35, 0 and 0.35.
            const double pan = static_cast<double>(i) * 0.35 - 0.35;
            writer.add(Instrument::pad, at, gate, chord.voicing[i], plan.pad_level, pan, tone_start,
                       tone_start + tone_per_bar);
        }
        // The arpeggio leaves out the cadence chord, so the pad and bass ring on without it.
        if (plan.arpeggio && role == BarRole::plays) {
            // Up and down the chord an octave above the pad, in eighths, alternating sides.
            const std::array<double, 4> tones{chord.voicing[0] + 12.0, chord.voicing[1] + 12.0,
                                              chord.voicing[2] + 12.0, chord.voicing[0] + 24.0};
            // Indexes into the tones above. Over A minor they are 69, 72, 76, 81, and the bar
            // plays 69 72 76 81 76 72 76 72.
            constexpr std::array<std::size_t, 8> ORDER{0, 1, 2, 3, 2, 1, 2, 1};
            for (std::size_t i = 0; i < ORDER.size(); ++i) {
                const double pan = i % 2 == 0 ? -0.5 : 0.5;
                const double velocity = i % 2 == 0 ? 0.8 : 0.6;
                // Two steps per note make eighths. The starting tone follows the pad's, so the
                // arpeggio brightens as the pad opens: a pad at 0.05 gives 0.325.
                writer.add(Instrument::pluck, at + static_cast<std::int64_t>(2 * i), 1.5,
                           tones[ORDER[i]], velocity, pan, 0.3 + 0.5 * tone_start);
            }
        }
    }
}

// Steps count from the start of the section, not the bar, so they go to add unchanged.
struct MelodyNote {
    std::int64_t step;
    double gate_steps;
    double pitch;
};

// Four bars over Am F C G, one line per bar: step, length in steps, MIDI note. The answer ends by
// climbing home instead of falling.
// clang-format off
constexpr auto THEME = std::to_array<MelodyNote>({
    {0, 4, 69}, {4, 2, 72}, {6, 4, 76}, {10, 2, 74}, {12, 4, 72},
    {16, 6, 69}, {22, 2, 72}, {24, 4, 77}, {28, 4, 76},
    {32, 4, 67}, {36, 2, 72}, {38, 4, 76}, {42, 2, 79}, {44, 4, 76},
    {48, 6, 74}, {54, 2, 71}, {56, 4, 74}, {60, 4, 67},
});
// The first eight notes match THEME; the tunes part at step 28, with 79 in place of 76. This one
// ends on 81, an octave above its first note.
constexpr auto ANSWER = std::to_array<MelodyNote>({
    {0, 4, 69}, {4, 2, 72}, {6, 4, 76}, {10, 2, 74}, {12, 4, 72},
    {16, 6, 69}, {22, 2, 72}, {24, 4, 77}, {28, 4, 79},
    {32, 4, 79}, {36, 2, 76}, {38, 4, 72}, {42, 2, 76}, {44, 4, 79},
    {48, 4, 74}, {52, 4, 76}, {56, 4, 79}, {60, 4, 81},
});
// clang-format on

void write_lead(const SectionPlan& plan, SectionWriter& writer) {
    if (plan.lead == LeadStyle::none) {
        return;
    }
    const bool answer =
        plan.lead == LeadStyle::theme_answer || plan.lead == LeadStyle::theme_answer_high;
    const bool high =
        plan.lead == LeadStyle::theme_high || plan.lead == LeadStyle::theme_answer_high;
    const bool tease = plan.lead == LeadStyle::tease;
    const bool soft = plan.harmony == Harmony::breakdown;
    // Both tables must have the same number of notes, 18 here, since the two sides of the
    // conditional have to be the same array type.
    for (const MelodyNote& note : answer ? ANSWER : THEME) {
        // A tease keeps the notes that start in the first two bars, nine of the 18.
        if (tease && note.step >= 2 * STEPS_PER_BAR) {
            continue;
        }
        // The tease is tested first, so it would stay at 0.5 even in a breakdown.
        const double velocity = tease ? 0.5 : soft ? 0.65 : 0.85;
        // The gate is half a step short so that consecutive notes stay apart.
        writer.add(Instrument::lead, note.step, note.gate_steps - 0.5,
                   note.pitch + (high ? 12.0 : 0.0), velocity, 0.0, soft ? 0.2 : 0.45,
                   soft ? 0.35 : 0.6);
    }
}

}  // namespace

// An index outside the table throws std::out_of_range; a negative one becomes a huge unsigned
// value and throws too. Names are labels rather than keys, as "build, roll" occurs twice.
std::string_view section_name(std::int64_t section) {
    return PLANS.at(static_cast<std::size_t>(section)).name;
}

std::vector<NoteEvent> arrange_piece() {
    std::vector<NoteEvent> notes;
    for (std::int64_t section = 0; section < SECTION_COUNT; ++section) {
        const SectionPlan& plan = PLANS[static_cast<std::size_t>(section)];
        // A new writer for each section carries that section's offset, while all of them append to
        // the same list.
        SectionWriter writer(section, notes);
        if (plan.crash) {
            writer.add(Instrument::crash, 0, 1.0, 0.0, 0.5);
        }
        if (plan.riser) {
            // Ends two steps before the section does, so it falls silent together with the snare
            // roll.
            writer.add(Instrument::riser, 0, static_cast<double>(STEPS_PER_SECTION - 2), 0.0, 0.5);
        }
        write_drums(plan, writer);
        write_bass(plan, writer);
        write_harmony(plan, writer);
        write_lead(plan, writer);
    }
    return notes;
}

}  // namespace soundtrack
