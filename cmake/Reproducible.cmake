# Two builds of one commit, in two folders and at two times, give the same bytes.
if(MSVC)
    return()
endif()
# __FILE__ (in assertions, in SDL's error texts) names a source by its place in the sources, not
# by the folder the build ran in. The build tree comes second so that, lying inside the sources,
# it is matched first.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-fmacro-prefix-map=${PROJECT_BINARY_DIR}=build")

# The time stamp in a PE header: GNU ld writes the time of the link unless told otherwise. It
# reads SOURCE_DATE_EPOCH when the link's environment has it (a release, with the commit's time);
# a build configured without it gets zero, which Windows ignores.
if(WIN32)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        # It goes onto the link's command line: a number of seconds and nothing else.
        if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a whole number of seconds, not "
                                "\"$ENV{SOURCE_DATE_EPOCH}\"")
        endif()
        foreach(language IN ITEMS C CXX)
            set(CMAKE_${language}_LINKER_LAUNCHER
                "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")
        endforeach()
    else()
        add_link_options(LINKER:--no-insert-timestamp)
    endif()
endif()
