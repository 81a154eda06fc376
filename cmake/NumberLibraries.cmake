# {fmt} and fast_float, the two header-only libraries behind the number texts
# (src/session/number_text.cpp), as the interface target mnemora_number_libraries. Both come from
# Debian (libfmt-dev, libfast-float-dev; scripts/deps installs them) and are used header-only, so
# every build compiles the same code, the WebAssembly one too.
#
# The WebAssembly build must not search the machine's /usr/include as a whole (its C library is
# not the web's): it sees the two libraries' folders alone, through links in the build tree.
set(mnemora_number_headers fmt/format.h fast_float/fast_float.h)
set(mnemora_number_packages libfmt-dev libfast-float-dev)
add_library(mnemora_number_libraries INTERFACE)
target_compile_definitions(mnemora_number_libraries INTERFACE FMT_HEADER_ONLY)
foreach(header package IN ZIP_LISTS mnemora_number_headers mnemora_number_packages)
    string(MAKE_C_IDENTIFIER "MNEMORA_INCLUDE_${header}" variable)
    find_path(${variable} ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "${header} is missing; scripts/deps installs it (Debian package "
                            "${package}).")
    endif()
    if(EMSCRIPTEN)
        get_filename_component(folder ${header} DIRECTORY)
        set(links ${CMAKE_BINARY_DIR}/number-libraries)
        file(MAKE_DIRECTORY ${links})
        file(CREATE_LINK ${${variable}}/${folder} ${links}/${folder} SYMBOLIC)
        target_include_directories(mnemora_number_libraries SYSTEM INTERFACE ${links})
    elseif(NOT ${variable} STREQUAL /usr/include)
        target_include_directories(mnemora_number_libraries SYSTEM INTERFACE ${${variable}})
    endif()
endforeach()
