# Writes the web page from its parts: page.html with page.css and page.js put in, and either the
# whole module (SINGLE_MODULE, the loader with the WebAssembly inside) for SINGLE_PAGE, or a
# reference to mnemora.js beside it for SITE_PAGE.
#   cmake -DPAGE_SOURCE=web -DSINGLE_MODULE=... -DSINGLE_PAGE=... -DSITE_PAGE=... -P assemble.cmake
file(READ ${PAGE_SOURCE}/page.html page)
file(READ ${PAGE_SOURCE}/page.css style)
file(READ ${PAGE_SOURCE}/page.js script)
file(READ ${SINGLE_MODULE} module)

# Inside a script element, "</script" would end it early; "<\/script" means the same in a string.
foreach(part script module)
    string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()

string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@PAGE@*/" "${script}" page "${page}")

string(REPLACE "/*@MODULE@*/" "${module}" single "${page}")
file(WRITE ${SINGLE_PAGE} "${single}")

string(REPLACE "<script>\n/*@MODULE@*/\n</script>" "<script src=\"mnemora.js\"></script>" site
       "${page}")
file(WRITE ${SITE_PAGE} "${site}")
