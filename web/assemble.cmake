# Writes the web page from its parts: page.html with page.css and page.js put in, and
#   SINGLE_PAGE   the loader and the modules inside (each module as base64 text), and
#   SITE/         index.html with the loader and the modules beside it.
# SIMD_MODULE (the module built with WebAssembly SIMD) or PLAIN_MODULE may be empty, not both.
#   cmake -DPAGE_SOURCE=web -DLOADER=... -DSIMD_MODULE=... -DPLAIN_MODULE=... \
#         -DSINGLE_PAGE=... -DSITE=... -P assemble.cmake
file(READ ${PAGE_SOURCE}/page.html page)
file(READ ${PAGE_SOURCE}/page.css style)
file(READ ${PAGE_SOURCE}/page.js script)
file(READ ${LOADER} loader)

# Inside a script element, "</script" would end it early; "<\/script" means the same in a string.
foreach(part script loader)
    string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@PAGE@*/" "${script}" page "${page}")

# Each module as base64 text (coreutils' base64), or null when there is none.
file(MAKE_DIRECTORY ${SITE})
foreach(kind simd plain)
    string(TOUPPER ${kind} variable)
    set(file ${${variable}_MODULE})
    set(copy ${SITE}/mnemora.wasm)
    if(kind STREQUAL simd)
        set(copy ${SITE}/mnemora-simd.wasm)
    endif()
    if(file AND EXISTS ${file})
        execute_process(COMMAND base64 -w 0 ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "base64 failed on ${file}")
        endif()
        set(${kind} "\"${text}\"")
        set(${kind}_site true)
        file(COPY_FILE ${file} ${copy})
    else()
        set(${kind} null)
        set(${kind}_site false)
        file(REMOVE ${copy})
    endif()
endforeach()
if(simd STREQUAL null AND plain STREQUAL null)
    message(FATAL_ERROR "the web page needs a module")
endif()

string(REPLACE "/*@MODULE@*/" "var MnemoraModules = {simd: ${simd}, plain: ${plain}};\n${loader}"
       single "${page}")
file(WRITE ${SINGLE_PAGE} "${single}")

string(REPLACE "<script>\n/*@MODULE@*/\n</script>"
       "<script>var MnemoraSite = {simd: ${simd_site}, plain: ${plain_site}};</script>\n<script src=\"mnemora.js\"></script>"
       site "${page}")
file(WRITE ${SITE}/index.html "${site}")
file(COPY_FILE ${LOADER} ${SITE}/mnemora.js)
