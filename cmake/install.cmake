# Where the programs, their manual pages and their documents go, and the Debian package made of
# them (cpack -G DEB in the build directory).
include(GNUInstallDirs)

# The user programs. zumdump joins when it is part of the build.
install(TARGETS zumgrade zumgrade-sample-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zumdump)
  install(TARGETS zumdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_subdirectory(man)

set(ZUMGRADE_PACKAGE_MAINTAINER "The Zumgrade authors <maintainers@zumgrade.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zumgrade)
set(CPACK_PACKAGE_VERSION ${ZUMGRADE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zumgrade authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upgrade ZUMEK file-echo processor data from 1.10 to 1.22P")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZUMGRADE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description under the summary line; CPack indents it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zumgrade converts the three data files of a ZUMEK installation (the
configuration ZUMEK.CFG, the area database ZUMEK.ARE and the node database
ZUMEK.NOD) from the 1.10 layout to the 1.22P layout, in one run in the data
directory. The old files stay behind as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11.

zumgrade-sample-data writes sample 1.10 data sets for trying it out.")
include(CPack)
