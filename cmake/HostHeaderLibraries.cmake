# The header-only libraries (the Vulkan headers, glm) taken from the build machine for a cross
# build. They hold no code for any machine, but their folder, /usr/include, also holds the build
# machine's C library headers, which the cross compiler must never see: the headers are reached
# through links in a folder of their own.
#
# quillmere_link_host_headers(<folder>) makes <folder>/{vulkan,vk_video,glm}.
function(quillmere_link_host_headers folder)
    find_path(QUILLMERE_HOST_VULKAN_INCLUDE_DIR vulkan/vulkan.h
              PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_path(QUILLMERE_HOST_GLM_INCLUDE_DIR glm/glm.hpp
              PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(MAKE_DIRECTORY "${folder}")
    foreach(header_dir IN ITEMS "${QUILLMERE_HOST_VULKAN_INCLUDE_DIR}/vulkan"
                                "${QUILLMERE_HOST_VULKAN_INCLUDE_DIR}/vk_video"
                                "${QUILLMERE_HOST_GLM_INCLUDE_DIR}/glm")
        get_filename_component(name "${header_dir}" NAME)
        if(NOT EXISTS "${folder}/${name}")
            file(CREATE_LINK "${header_dir}" "${folder}/${name}" SYMBOLIC)
        endif()
    endforeach()
endfunction()
