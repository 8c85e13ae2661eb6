# Runs in CPack after the staging install, before the package is made: puts the changelog
# in and compresses it and the manual page as Debian keeps them (gzip -n: no name or time
# inside, so that the same sources give the same package).
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(COPY ${CPACK_NALVO_CHANGELOG} DESTINATION ${staged}/${CPACK_NALVO_DOCDIR})
execute_process(COMMAND gzip -9nf ${staged}/${CPACK_NALVO_MAN_PAGE}
                                  ${staged}/${CPACK_NALVO_DOCDIR}/changelog
                COMMAND_ERROR_IS_FATAL ANY)
