# The WebAssembly build: `emcmake cmake`, or the preset "web" (CMakePresets.json). It builds the
# core (engine, patterns, session) with Debian's emscripten, the core's GoogleTest suites to run
# under node, and the web page (web/); no windows, no lab, no manual pages, no Qt tests.
#
# Debian's emscripten comes with its system libraries built and its cache frozen, so the build
# needs no network and writes nothing outside the build tree.
set(MNEMORA_BUILD_UI OFF CACHE BOOL "Build the desktop program (needs Qt 6 Widgets)" FORCE)
set(MNEMORA_BUILD_LAB OFF CACHE BOOL "Build the headless mnemora-lab" FORCE)
set(MNEMORA_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks (needs Google Benchmark)" FORCE)
set(MNEMORA_BUILD_FUZZ OFF CACHE BOOL "Build the pattern-file fuzzer" FORCE)
set(MNEMORA_SANITIZE OFF CACHE BOOL "Build with the sanitizers" FORCE)

option(MNEMORA_WASM_SIMD "Build the engine's lane kernels in 4-lane WebAssembly SIMD" OFF)

# emcc runs parts of itself in node with Debian's acorn (node-acorn). A node from elsewhere does
# not look in Debian's folder of node modules: every compile and link is told where it is.
find_path(MNEMORA_NODE_MODULES acorn PATHS /usr/share/nodejs NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT MNEMORA_NODE_MODULES)
    message(FATAL_ERROR "acorn is missing; scripts/deps installs emscripten, which needs it "
                        "(Debian package node-acorn).")
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${MNEMORA_NODE_MODULES})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${MNEMORA_NODE_MODULES})

# Programs that run under node (the tests): the machine's files as their own, memory that grows,
# the exit status passed on, and the module compiled at once rather than fetched (node's fetch
# takes no file paths).
add_library(mnemora_node_program INTERFACE)
target_link_options(mnemora_node_program INTERFACE
    -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
    -sENVIRONMENT=node)
