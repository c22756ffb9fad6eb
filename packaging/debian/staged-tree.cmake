# Run by CPack on the tree it has installed for the Debian package, before it
# packs it: what Debian asks of a package beyond what `cmake --install` lays
# out.
if(NOT CPACK_QUIBOL_CHANGELOG_VERSION STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog: the latest entry is for "
                      "${CPACK_QUIBOL_CHANGELOG_VERSION}, not ${CPACK_PACKAGE_VERSION}")
endif()

set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Every manual page compressed, without a name or a time in the gzip header so
# that the package builds the same each time.
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${usr}/share/man/*")
foreach(page IN LISTS pages)
  execute_process(COMMAND ${CPACK_QUIBOL_GZIP} -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# /usr/share/doc/quibol: the copyright file, and Debian's changelog compressed
# as the pages are.
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_QUIBOL_COPYRIGHT} DESTINATION ${doc} FILE_PERMISSIONS ${readable})
file(COPY ${CPACK_QUIBOL_CHANGELOG} DESTINATION ${doc} FILE_PERMISSIONS ${readable})
file(RENAME ${doc}/changelog ${doc}/changelog.Debian)
execute_process(COMMAND ${CPACK_QUIBOL_GZIP} -9n ${doc}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
