# QUILLMERE_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer; any
# report ends the process, so a test that trips one fails.
if(QUILLMERE_SANITIZE AND NOT MSVC)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
