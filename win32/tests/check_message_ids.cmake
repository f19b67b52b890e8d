# Fails when a WMU_ window-message id is defined anywhere but in the one
# header that holds them all, so that two ids cannot quietly share a value.
#   cmake -DROOT=<source folder> -P check_message_ids.cmake
set(home "transfer/progress_messages.h")
set(found "")
foreach(folder win32 env transfer catalogue install schedule client launcher resources testing)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp
       ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.rc)
  foreach(file ${files})
    if(file STREQUAL home)
      continue()
    endif()
    file(STRINGS ${ROOT}/${file} lines REGEX "(#[ \t]*define[ \t]+WMU_|WMU_[A-Z0-9_]+[ \t]*=[^=])")
    if(lines)
      list(APPEND found "${file}: ${lines}")
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " listing "${found}")
  message(FATAL_ERROR "WMU_ ids defined outside ${home}:\n  ${listing}")
endif()
message(STATUS "every WMU_ id is defined in ${home}")
