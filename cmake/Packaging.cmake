# How the program is installed and packed. The files it packs stay in packaging/ and doc/.

# Windows gets the flat layout of a zip to unpack anywhere; other systems the usual one under a
# prefix: the program in bin/, its documents in share/doc/holding-value/ (the licence as Debian's
# copyright file, the release history as a Debian changelog), its manual page in share/man/man1/.
# Where gzip is found, the manual page and the changelog are installed compressed, as Debian's
# policy wants them, without a time stamp so that a build is the same each time.
if(WIN32)
  install(TARGETS holding-value RUNTIME DESTINATION .)
  install(FILES README.md LICENSE CHANGELOG.md doc/holdings-format.md DESTINATION .)
  install(FILES examples/holdings.txt DESTINATION examples)
else()
  include(GNUInstallDirs)
  install(TARGETS holding-value RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md CHANGELOG.md doc/holdings-format.md examples/holdings.txt
                packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  find_program(GZIP_PROGRAM gzip)
  if(GZIP_PROGRAM)
    # Compressed by the build, from the sources, again whenever one of them changes.
    set(compressed)
    foreach(file doc/holding-value.1 packaging/changelog)
      get_filename_component(name ${file} NAME)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_BINARY_DIR}/${name}
        COMMAND ${GZIP_PROGRAM} -9 -n -f ${PROJECT_BINARY_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
      list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS ${compressed})
    install(FILES ${PROJECT_BINARY_DIR}/holding-value.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES doc/holding-value.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# In a build folder, `cpack -G ZIP` packs the Windows zip; `cpack -G DEB` and `cpack -G TGZ` the
# Debian package and the tarball.
set(CPACK_PACKAGE_NAME holding-value)
set(CPACK_PACKAGE_VENDOR "holding-value")
set(CPACK_PACKAGE_CONTACT "holding-value maintainers <maintainers@holding-value.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "what a share holding in a plain-text holdings file is worth, at the console")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "holding-value reads a plain-text holdings file that the user names, lists the\n\
symbols it holds in byte order, asks for one symbol and prints that holding's\n\
company name, shares, price per share and current value.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Packages carry the program without its symbols.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" windows_architecture)
  if(windows_architecture STREQUAL "amd64" OR windows_architecture STREQUAL "")
    set(windows_architecture x86_64)
  endif()
  set(CPACK_SYSTEM_NAME windows-${windows_architecture})
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
