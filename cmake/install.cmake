# Where the programs, their manual pages and their documents go, and the Debian package made of
# them (cpack -G DEB in the build directory).
include(GNUInstallDirs)

# zumgrade_gzip(INPUT OUTPUT): a build rule that compresses INPUT into OUTPUT as Debian wants it:
# gzip -9n keeps neither the name nor the time of INPUT, so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)
function(zumgrade_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

# The user programs. zumdump joins when it is part of the build.
install(TARGETS zumgrade zumgrade-sample-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zumdump)
  install(TARGETS zumdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Shell completion for each program, where bash-completion and Debian's zsh look for it.
set(completed_programs zumgrade zumgrade-sample-data)
if(TARGET zumdump)
  list(APPEND completed_programs zumdump)
endif()
foreach(program IN LISTS completed_programs)
  install(FILES completion/bash/${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES completion/zsh/_${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endforeach()

set(ZUMGRADE_PACKAGE_MAINTAINER "The Zumgrade authors <maintainers@zumgrade.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

# The documents: the README, the upstream changelog as changelog.gz, and the license in Debian's
# machine-readable copyright form, made from LICENSE so that the two never differ.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(GET license_lines 2 copyright_line)  # "Copyright (c) YEAR HOLDER"
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holder "${copyright_line}")
list(SUBLIST license_lines 4 -1 license_text)
set(license_body "")
foreach(line IN LISTS license_text)
  if(line STREQUAL "")
    string(APPEND license_body " .\n")
  else()
    string(APPEND license_body " ${line}\n")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Zumgrade
Upstream-Contact: ${ZUMGRADE_PACKAGE_MAINTAINER}

Files: *
Copyright: ${copyright_holder}
License: Expat
${license_body}")

zumgrade_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/changelog.gz)
# Carried only by the Debian package (see packaging/debian/package_files.cmake).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
zumgrade_gzip(${PROJECT_BINARY_DIR}/changelog.Debian ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(documents ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES README.md ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_subdirectory(man)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zumgrade)
set(CPACK_PACKAGE_VERSION ${ZUMGRADE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zumgrade authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upgrade ZUMEK file-echo processor data from 1.10 to 1.22P")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/package_files.cmake)
set(CPACK_ZUMGRADE_CHANGELOG_DEBIAN ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
set(CPACK_ZUMGRADE_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides)
set(CPACK_ZUMGRADE_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZUMGRADE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description under the summary line; CPack indents it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zumgrade converts the three data files of a ZUMEK installation (the
configuration ZUMEK.CFG, the area database ZUMEK.ARE and the node database
ZUMEK.NOD) from the 1.10 layout to the 1.22P layout, in one run in the data
directory. The old files stay behind as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11,
and zumgrade --restore puts them back.

zumdump shows what any of these files holds, field by field, as text or JSON,
or as the conversion leaves it, so that a conversion can be checked by eye.

zumgrade-sample-data writes sample 1.10 data sets, for trying the programs out
and for tests.")
include(CPack)
