# Windows binaries that people take from build/<preset>/bin or the package
# ship without their COFF symbol table and debug sections: the symbols would
# name every function of the library, the accessors of the settings among
# them. The debug information goes to build/<preset>/debug/<file>.debug, a
# folder of its own so that copying bin/ never takes it along; the binary
# keeps a link to it by name and checksum (.gnu_debuglink): a debugger finds
# the file once it is copied beside the binary (or takes it by symbol-file).
set(VURN_DEBUG_INFO_DIR ${CMAKE_BINARY_DIR}/debug)

function(vurn_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy of the toolchain not found: it strips ${target}")
  endif()
  set(debug_file ${VURN_DEBUG_INFO_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
  # The link is made last, from the finished debug file, so a binary that
  # is relinked gets a link to its own debug information.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VURN_DEBUG_INFO_DIR}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    COMMENT "Stripping ${target}, its debug information into ${VURN_DEBUG_INFO_DIR}"
    VERBATIM)
endfunction()
