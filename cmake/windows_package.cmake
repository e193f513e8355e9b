# The package for integrators, vurnmsb-<version>-windows.zip: both DLLs and
# their import libraries (x86/ from the 32-bit build, x64/ from this one),
# the header, the Java class as a jar and INSTALL.txt. Made by CPack from
# the 64-bit build once the 32-bit build is built too:
#   cmake --build --preset win64 --target package
set(VURN_WIN32_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH
    "The 32-bit build whose library goes into the package and is compared with this one")

find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)
# Loadable by every JVM from Java 8 on.
set(CMAKE_JAVA_COMPILE_FLAGS --release 8)
add_jar(vurnmsb_jar SOURCES ${CMAKE_SOURCE_DIR}/java/qvo/vurn/VURNMSB.java OUTPUT_NAME vurnmsb)
get_target_property(vurn_jar vurnmsb_jar JAR_FILE)

# Notes for Windows, so in Windows line ends.
configure_file(${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt.in ${CMAKE_BINARY_DIR}/package-files/INSTALL.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package-files/INSTALL.txt DESTINATION . COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/include/vurnmsb.h DESTINATION include COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${vurn_jar} DESTINATION java COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vurnmsb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vurnmsb-${PROJECT_VERSION}-windows)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Build folder, project, component, folder in the package: the package
# component of each build.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${VURN_WIN32_BUILD_DIR};vurnmsb;package;/"
    "${CMAKE_BINARY_DIR};vurnmsb;package;/")
include(CPack)
