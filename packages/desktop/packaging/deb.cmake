# CPack settings of the Debian package, read by scripts/package:
#   cpack --config deb.cmake -D "CPACK_INSTALLED_DIRECTORIES=<staged tree>;." \
#         -D CPACK_PACKAGE_DIRECTORY=<out>
# The staged tree already holds the installed layout (/opt/korvane, /usr/bin, /usr/share).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "Korvane <packages@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop workspace for people looking for work in the game industry")
set(CPACK_PACKAGE_DESCRIPTION
    "Plan applications, tailor resumes, prep interviews, and run job-search automation from one workspace built for game industry hiring.")
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_FILE_NAME korvane-0.1.0)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the three programs link come from dpkg-shlibdeps. Recommended: the opener
# of outside links, the browser automated applications drive, fonts for every script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The server opens espeak-ng when it first speaks, and libcurl with its first outbound request,
# instead of linking them, so dpkg-shlibdeps cannot see them. libcurl 7.85 brought
# CURLOPT_PROTOCOLS_STR.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libespeak-ng1, libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, chromium, fonts-noto-cjk, fonts-noto-color-emoji")
