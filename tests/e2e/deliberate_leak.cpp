// A program with the leak settings of the sanitizer build that loses memory of its own: it must
// still fail the leak check, so the settings cannot hide a real leak.
#include <cstdio>

int main() {
    volatile char* lost = new char[4096];
    lost[0] = 1;
    lost = nullptr;
    std::puts("allocated");
    return 0;
}
