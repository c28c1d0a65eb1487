// The probe library's one export, so that it is a library with something in it to find.
extern "C" int quillmere_probe_answer() {
    return 42;
}
