# `make package`: the Debian package orvisto_<version>_amd64.deb in build/package/, made by CPack from
# the install rules above, so it holds exactly what `cmake --install` installs. The dependencies come
# from dpkg-shlibdeps; the programs are stripped, their debug symbols going into
# orvisto-dbgsym_<version>_amd64.ddeb. CPack rather than dpkg-buildpackage: it packs the build that
# the tests ran on, from the one list of installed files, with no second build and no debian/ folder
# repeating that list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvisto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvisto developers")
set(CPACK_PACKAGE_CONTACT "Orvisto developers <author@orvisto.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a private collection of discs and films")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvistocatalog (Orvisto2) keeps a catalogue of discs, films and similar
media in bases whose columns the user designs, with dictionaries of allowed
values, descriptions and cover pictures. Records are sorted, filtered and
searched as you type; items are lent to contacts, with a reminder of overdue
loans; a base is printed, exported as a web page and protected by a password.
.
The package also holds Tabulor, which writes a base into an .xlsx workbook,
and Lexara, which translates the interface language files.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvisto.example.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The install runs with the package's prefix (/usr) into a staging folder, so paths the install
# writes into files (the desktop entries' Exec lines) are the installed ones.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/RepairDebugPackage.cmake)
include(CPack)
