# qv_shipped_program(TARGET [EXECUTION_LEVEL asInvoker|requireAdministrator|highestAvailable])
#
# For every program and library that goes into build/dist:
# - links the import slots of qv_xp_imports: the GetTickCount64 stand-in
#   (win32/tick_count64.cpp), so that the statically linked thread library
#   does not make the program need Vista, and the common controls' subclass
#   helpers by ordinal (win32/subclass_imports.cpp), which XP has by no name;
# - for a program (EXECUTION_LEVEL required there): embeds the application
#   manifest made from cmake/program.manifest.in as resource 1 of type 24,
#   with the execution level given (docs/administrators.md, "Windows versions and
#   elevation", says which level each program has and why);
# - strips it after the link (qv_split_debug).
# Checked by the tests shipped_imports, shipped_manifests and shipped_sizes.
set(QV_MANIFEST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/program.manifest.in)
set(QV_EXECUTION_LEVELS asInvoker requireAdministrator highestAvailable)
set(QV_SPLIT_DEBUG ${CMAKE_CURRENT_LIST_DIR}/split_debug.cmake)
# The debugging information of what is shipped, for reading crashes: the
# same places as under build/, outside build/dist, which holds only what
# every installation downloads.
set(QV_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)

# qv_split_debug(TARGET): after each link, the program or library keeps
# neither its debugging information nor its symbol table (about nine tenths
# of the client, which updates itself over the network); both go to
# QV_DEBUG_DIR, named by the file's .gnu_debuglink (cmake/split_debug.cmake).
function(qv_split_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DDEBUG_DIR=${QV_DEBUG_DIR} -DOBJCOPY=${CMAKE_OBJCOPY} -DSTRIP=${CMAKE_STRIP}
            -P ${QV_SPLIT_DEBUG}
    VERBATIM)
endfunction()

function(qv_shipped_program target)
  cmake_parse_arguments(S "" "EXECUTION_LEVEL" "" ${ARGN})
  target_link_libraries(${target} PRIVATE qv_xp_imports)
  qv_split_debug(${target})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    if(S_EXECUTION_LEVEL)
      message(FATAL_ERROR "qv_shipped_program(${target}): only programs have an execution level")
    endif()
    return()
  endif()
  if(NOT S_EXECUTION_LEVEL IN_LIST QV_EXECUTION_LEVELS)
    message(FATAL_ERROR "qv_shipped_program(${target}): EXECUTION_LEVEL must be one of ${QV_EXECUTION_LEVELS}")
  endif()
  get_target_property(program_name ${target} OUTPUT_NAME)
  if(NOT program_name)
    set(program_name ${target})
  endif()
  set(QV_MANIFEST_PROGRAM ${program_name})
  set(QV_MANIFEST_LEVEL ${S_EXECUTION_LEVEL})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  configure_file(${QV_MANIFEST_TEMPLATE} ${manifest} @ONLY)
  # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST.
  file(CONFIGURE OUTPUT ${script} CONTENT "1 24 \"${manifest}\"\n" @ONLY)
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${script})
endfunction()
