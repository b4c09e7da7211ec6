# Installs the library: the static libraries, their headers under
# <include>/marrowfield (read as "sim/..." and "platform/..."), the CMake package
# for find_package(Marrowfield CONFIG) with the targets Marrowfield::sim and
# Marrowfield::platform, and the pkg-config file marrowfield.pc. Nothing
# installed names the build's own folders: the package and the pkg-config file
# find the prefix from where they lie.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(include_dest ${CMAKE_INSTALL_INCLUDEDIR}/marrowfield)
set(package_dest ${CMAKE_INSTALL_LIBDIR}/cmake/Marrowfield)
set(pkgconfig_dest ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(generated ${PROJECT_BINARY_DIR}/package)

install(TARGETS marrowfield_sim marrowfield_platform EXPORT MarrowfieldTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${include_dest})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/ DESTINATION ${include_dest}/sim FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/sim/Version.h DESTINATION ${include_dest}/sim)
install(FILES ${MARROWFIELD_PLATFORM_HEADERS} DESTINATION ${include_dest}/platform)

install(EXPORT MarrowfieldTargets NAMESPACE Marrowfield:: DESTINATION ${package_dest})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MarrowfieldConfig.cmake.in
  ${generated}/MarrowfieldConfig.cmake INSTALL_DESTINATION ${package_dest})
# 0.x: a new minor version may change what the headers offer.
write_basic_package_version_file(${generated}/MarrowfieldConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${generated}/MarrowfieldConfig.cmake ${generated}/MarrowfieldConfigVersion.cmake
  DESTINATION ${package_dest})

# pkg-config: the prefix relative to the file's own folder; the compile options
# are those the library's target carries to its users.
function(marrowfield_install_path out dest)
  if(IS_ABSOLUTE "${dest}")
    set(${out} "${dest}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dest}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${pkgconfig_dest}")
  set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/prefix/${pkgconfig_dest}" "/prefix")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(pc_prefix "\${pcfiledir}/${up}")
endif()
marrowfield_install_path(pc_libdir "${CMAKE_INSTALL_LIBDIR}")
marrowfield_install_path(pc_includedir "${include_dest}")
get_target_property(pc_cflags marrowfield_sim INTERFACE_COMPILE_OPTIONS)
list(JOIN pc_cflags " " pc_cflags)
configure_file(${CMAKE_CURRENT_LIST_DIR}/marrowfield.pc.in ${generated}/marrowfield.pc @ONLY)
install(FILES ${generated}/marrowfield.pc DESTINATION ${pkgconfig_dest})
