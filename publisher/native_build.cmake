# The publisher's native project inside the cross build: `cmake --build build`
# configures and builds the compressor and the publisher into build/native.
include(ExternalProject)
set(QV_NATIVE_DIR ${CMAKE_BINARY_DIR}/native)
# A build folder made when the native project lived elsewhere keeps a cache
# that names the old source: start that project afresh.
if(EXISTS ${QV_NATIVE_DIR}/CMakeCache.txt)
  file(STRINGS ${QV_NATIVE_DIR}/CMakeCache.txt native_home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  if(NOT native_home STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${CMAKE_SOURCE_DIR}/publisher")
    file(REMOVE_RECURSE ${QV_NATIVE_DIR}/CMakeCache.txt ${QV_NATIVE_DIR}/CMakeFiles
         ${CMAKE_BINARY_DIR}/native_tools-prefix)
  endif()
endif()
ExternalProject_Add(native_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/publisher
  BINARY_DIR ${QV_NATIVE_DIR}
  # The cross toolchain must not leak in: a plain configure with the host compiler.
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  TEST_COMMAND "")
set(QV_SZDD_TOOL ${QV_NATIVE_DIR}/szdd)

# The compressor's own library, cross-built for the tests under Wine.
add_library(qv_szdd STATIC ${CMAKE_SOURCE_DIR}/publisher/szdd/szdd_compress.cpp)
target_include_directories(qv_szdd PUBLIC ${CMAKE_SOURCE_DIR}/publisher/szdd)

# Round trip of our compressor through libmspack and Debian's msexpand.
add_test(NAME szdd_roundtrip_native
  COMMAND ${CMAKE_SOURCE_DIR}/publisher/szdd/roundtrip_test ${QV_NATIVE_DIR})
# The publisher's tests, built natively into build/native/publisher.
add_test(NAME publisher_native COMMAND ${QV_NATIVE_DIR}/publisher/publisher_tests)
# Binary patches made and applied natively: round trips, refusals, memory.
add_test(NAME delta_native COMMAND ${QV_NATIVE_DIR}/delta/delta_tests)
