# Test stand-ins for the network services library "netapi32.dll" (its
# schedule calls). qv_netapi32_double(TARGET FOLDER [WITHOUT_DEL]) builds one
# into FOLDER, beside the test program: netapi32.dll, or netapi32_no_del.dll
# without NetScheduleJobDel (loaded by its path).
function(qv_netapi32_double target folder)
  cmake_parse_arguments(N "WITHOUT_DEL" "" "" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/testing/doubles/netapi32)
  if(N_WITHOUT_DEL)
    add_library(${target} SHARED ${dir}/netapi32.c ${dir}/netapi32_no_del.def)
    target_compile_definitions(${target} PRIVATE QV_NETAPI_WITHOUT_DEL)
    set(name netapi32_no_del)
  else()
    add_library(${target} SHARED ${dir}/netapi32.c ${dir}/netapi32.def)
    set(name netapi32)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${folder})
endfunction()
