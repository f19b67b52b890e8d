# cmake -DPROGRAM=... -DBUILD_DIR=... -DDEBUG_DIR=... -DOBJCOPY=... -DSTRIP=... -P split_debug.cmake
#
# Run after the link of every shipped program (qv_shipped_program): moves
# its debugging information into DEBUG_DIR, at the program's place relative
# to BUILD_DIR (build/dist/Cadrelle/Cadrelle.exe ->
# build/debug/dist/Cadrelle/Cadrelle.exe.debug), and leaves the program
# stripped of it and of its symbol table, with a .gnu_debuglink naming the
# file and its CRC so that a debugger reading a crash takes the right one.
# The debug file keeps the symbol table: check_test_hooks.py reads it there.
foreach(name PROGRAM BUILD_DIR DEBUG_DIR OBJCOPY STRIP)
  if(NOT ${name})
    message(FATAL_ERROR "split_debug.cmake: ${name} not given")
  endif()
endforeach()

file(RELATIVE_PATH relative ${BUILD_DIR} ${PROGRAM})
if(relative MATCHES "^\\.\\./")
  message(FATAL_ERROR "split_debug.cmake: ${PROGRAM} lies outside ${BUILD_DIR}")
endif()
set(debug_file ${DEBUG_DIR}/${relative}.debug)
get_filename_component(debug_folder ${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_folder})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # Not left half done: a program still carrying its debugging
    # information would be linked again only when a source changes.
    file(REMOVE ${PROGRAM} ${debug_file})
    message(FATAL_ERROR "split_debug.cmake: ${ARGN} failed (${result})")
  endif()
endfunction()

run(${OBJCOPY} --only-keep-debug ${PROGRAM} ${debug_file})
run(${STRIP} --strip-all ${PROGRAM})
# The link names the file and holds its CRC-32, so the debug file must be
# complete before it is added.
run(${OBJCOPY} --add-gnu-debuglink=${debug_file} ${PROGRAM})
