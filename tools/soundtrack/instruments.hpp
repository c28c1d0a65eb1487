#pragma once

#include <cstdint>

#include "note_event.hpp"

// The instruments: each note becomes one voice patched from the building blocks in dsp_blocks.hpp,
// rendered from its start frame to the end of its tail and added into a bus. Nothing is sampled;
// noise comes from the integer generator, started per note from its place in the score.
namespace soundtrack {

// Adds one note into `bus`, panned by the note's pan; frames past the end of the bus are dropped.
void render_note(const NoteEvent& note, std::uint32_t noise_seed, StereoBuffer& bus);

}  // namespace soundtrack
