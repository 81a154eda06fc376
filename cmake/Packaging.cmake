# The Debian package of Mnemora, made with: cpack -G DEB (in the build folder). It holds what
# cmake --install installs, under /usr, and takes its dependencies on shared libraries from the
# binaries through dpkg-shlibdeps (Debian package dpkg-dev).
set(CPACK_PACKAGE_NAME mnemora)
set(CPACK_PACKAGE_VENDOR "The Mnemora developers")
set(CPACK_PACKAGE_CONTACT "The Mnemora developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows stand in Liberation Sans and EB Garamond for their classic fonts; no binary
# links them, so dpkg-shlibdeps cannot find them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-ebgaramond")
# The synopsis line is the project's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Mnemora shows an associative memory at work: a Hopfield network of 156
two-state neurons on a grid of 12 by 13 cells. Letters are stored by the
Hebb rule, corrupted with noise and recalled one step at a time under
discrete or continuous dynamics.
.
mnemora-lab runs the same memory without windows: it replays scripts of the
window's actions and measures how many patterns the network holds.")
# The licence, in the machine-readable form Debian reads (DEP-5), where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mnemora)
include(CPack)
