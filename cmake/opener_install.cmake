# The opener's install component, for servers: the opener library, its
# header, a CMake package (find_package(vurn_opener), target vurn::opener), a
# pkg-config file (vurn_opener) and vurn. It holds nothing of the station
# and needs only these two targets built:
#   cmake --build --preset host --target vurn_opener vurn
#   cmake --install build/host --component opener --prefix DIR
# Both the package files and the pkg-config file find everything relative to
# their own place, so the prefix is chosen at install time.
include(CMakePackageConfigHelpers)

set(VURN_OPENER_CMAKE_DIR lib/cmake/vurn_opener)
set_target_properties(vurn_opener PROPERTIES EXPORT_NAME opener)
install(TARGETS vurn_opener EXPORT vurn_opener_targets ARCHIVE DESTINATION lib COMPONENT opener)
install(FILES ${CMAKE_SOURCE_DIR}/include/vurn_report_opener.h DESTINATION include COMPONENT opener)
install(TARGETS vurn RUNTIME DESTINATION bin COMPONENT opener)
install(EXPORT vurn_opener_targets NAMESPACE vurn:: FILE vurn_opener-targets.cmake
        DESTINATION ${VURN_OPENER_CMAKE_DIR} COMPONENT opener)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/vurn_opener-config.cmake.in
                              ${CMAKE_BINARY_DIR}/opener-package/vurn_opener-config.cmake
                              INSTALL_DESTINATION ${VURN_OPENER_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/opener-package/vurn_opener-config-version.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
configure_file(${CMAKE_SOURCE_DIR}/cmake/vurn_opener.pc.in ${CMAKE_BINARY_DIR}/opener-package/vurn_opener.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/opener-package/vurn_opener-config.cmake
              ${CMAKE_BINARY_DIR}/opener-package/vurn_opener-config-version.cmake
        DESTINATION ${VURN_OPENER_CMAKE_DIR} COMPONENT opener)
install(FILES ${CMAKE_BINARY_DIR}/opener-package/vurn_opener.pc DESTINATION lib/pkgconfig COMPONENT opener)
