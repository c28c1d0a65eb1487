// soundtrack-synth OUTPUT: renders the soundtrack and writes it as a RIFF/WAVE file.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "soundtrack_render.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: soundtrack-synth OUTPUT.wav\n";
        return 2;
    }
    const std::vector<std::uint8_t> bytes = soundtrack::render_wav();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "soundtrack-synth: cannot write " << argv[1] << "\n";
        std::remove(argv[1]);  // a partial file must not look like a finished render
        return 1;
    }
    return 0;
}
