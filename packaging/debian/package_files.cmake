# Run by CPack once it has installed the files into its staging directory, before it makes the
# Debian package: adds the files that only the package carries, and removes the sections that
# Debian strips from its programs (the compiler's .comment and .note), as the package's
# build tools do.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
  message(FATAL_ERROR "no staged programs in ${root}/bin")
endif()

file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_ZUMGRADE_CHANGELOG_DEBIAN}" "${root}/share/doc/zumgrade/changelog.Debian.gz")
file(COPY_FILE "${CPACK_ZUMGRADE_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/zumgrade")

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_ZUMGRADE_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
