# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack` in the build folder (or scripts/package.sh)
# makes pressling_<version>_<arch>.deb holding exactly what
# `cmake --install --prefix /usr` puts.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pressling)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Pressling Developers <dev@pressling.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch converter from EPS to PDF")
set(CPACK_PACKAGE_DESCRIPTION
  "Pressling converts Encapsulated PostScript (EPS) files into PDF files in a
batch. Build a list of EPS files from a file dialog, a folder with all its
subfolders, drag and drop or the bundled samples, pick an output folder and
start: every file is rendered by Ghostscript and printed as one page to the
bundled virtual printer, Quillmark PDF Writer, which writes one PDF per
file. A command line, pressling --convert, does the same without a window.")
# Debug information stays in the build folder.
set(CPACK_STRIP_FILES ON)

# Declared by hand for Debian 12, never read off the build machine: the
# libraries the programs (Pressling, the printer, the Ghostscript worker and
# its client) and the printer's module link, and the programs and fonts they start or
# draw with. The offscreen and xcb platforms and the JPEG, PNG and cursor
# readers ship in libqt6gui6 itself.
set(pressling_depends
  "libc6 (>= 2.34)"
  "libstdc++6 (>= 11)"
  "libgcc-s1 (>= 3.0)"
  "libqt6core6 (>= 6.4)"
  "libqt6gui6 (>= 6.4)"
  "libqt6widgets6 (>= 6.4)"
  "libqt6printsupport6 (>= 6.4)"
  "libqt6network6 (>= 6.4)"
  "libqt6dbus6 (>= 6.4)"
  "libqcoro6core0 (>= 0.8)"
  "libqpdf29 (>= 11.3)"
  "zlib1g (>= 1:1.2)"
  "libgs10 (>= 10.0)"
  ghostscript
  fonts-liberation
  xdg-utils
)
list(JOIN pressling_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

# A conversion run by root stages its files in the program's own ps/ folder
# (it may write there); they go before dpkg removes that folder, so removing
# the package leaves nothing behind. The folder holds only what the package
# ships there and what conversions staged, so everything in it but the
# shipped files goes, whatever the program and its script name their files.
# Nothing outside the package's folder is touched.
list(JOIN PRESSLING_PS_FILES " | " pressling_ps_shipped)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/prerm @ONLY CONTENT [=[
#!/bin/sh
set -e
if [ "$1" = remove ]; then
    staging="@CPACK_PACKAGING_INSTALL_PREFIX@/@PRESSLING_INSTALL_DIR@/ps"
    for entry in "$staging"/* "$staging"/.[!.]* "$staging"/..?*; do
        case ${entry##*/} in
        @pressling_ps_shipped@) ;;
        *) if [ -e "$entry" ] || [ -L "$entry" ]; then rm -rf "$entry"; fi ;;
        esac
    done
fi
]=])
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
