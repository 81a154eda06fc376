# Project-wide compiler settings, applied to every target through mnemora_options.
add_library(mnemora_options INTERFACE)
target_compile_options(mnemora_options INTERFACE
    -Wall -Wextra -Wpedantic
    # The network's arithmetic must round after every single operation; a fused
    # multiply-add would skip a rounding and change the stored bits.
    -ffp-contract=off)
if(MNEMORA_WERROR)
    target_compile_options(mnemora_options INTERFACE -Werror)
endif()
if(MNEMORA_SANITIZE)
    target_compile_options(mnemora_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(mnemora_options INTERFACE -fsanitize=address,undefined)
endif()
if(MNEMORA_WASM_SIMD)
    # WebAssembly's SIMD for the lane kernels (cmake/Web.cmake). A module with SIMD anywhere loads
    # only where the engine has SIMD, so all of it is built so.
    target_compile_options(mnemora_options INTERFACE -msimd128)
    target_link_options(mnemora_options INTERFACE -msimd128)
endif()
