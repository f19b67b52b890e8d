# Test stand-ins for the remote-access library "rasapi32.dll".
# qv_rasapi32_double(TARGET FOLDER [WITHOUT_ENUM]) builds one named
# rasapi32.dll into FOLDER, beside the test program that loads it.
function(qv_rasapi32_double target folder)
  cmake_parse_arguments(R "WITHOUT_ENUM" "" "" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/testing/doubles/rasapi32)
  if(R_WITHOUT_ENUM)
    add_library(${target} SHARED ${dir}/rasapi32.c ${dir}/rasapi32_no_enum.def)
    target_compile_definitions(${target} PRIVATE QV_RAS_WITHOUT_ENUM)
  else()
    add_library(${target} SHARED ${dir}/rasapi32.c ${dir}/rasapi32.def)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME rasapi32
    RUNTIME_OUTPUT_DIRECTORY ${folder})
endfunction()
