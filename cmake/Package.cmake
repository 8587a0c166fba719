# The Debian package (scripts/package builds it): brivonas_<version>_amd64.deb
# from the installation above. Its library dependencies come from the
# programs' shared libraries (dpkg-shlibdeps); what is loaded at run time
# rather than linked is recommended by hand below.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brivonas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brivona Works")
set(CPACK_PACKAGE_CONTACT "Brivona Works <viewer@brivona.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the recordings of a 360-degree dash camera")
set(CPACK_PACKAGE_DESCRIPTION "BrivonaS plays the recordings a 360-degree dash camera writes to
its SD card: the main camera's circular picture unwrapped, shown whole or
turned freely, and the rear camera, in step with the track on a map, an
acceleration graph with the recording's events and a sensor panel.

brivona-tool, its command-line companion, lists, checks, joins, converts
and renders recordings.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the software OpenGL driver, the CJK font
# and Qt's Japanese texts the window is meant to have.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
