# qv_run_in_code_page_932(TEST)
# Runs a test program registered with qv_add_wine_test a second time, with
# Wine in the Japanese code page 932 (Shift-JIS, a double-byte code page),
# and only its tests whose names hold "CodePage932". Wine takes its code page
# from LC_ALL; without the matching Unix locale it can still switch, but then
# it cannot name files outside ASCII. The locale is compiled into the build
# folder (localedef, Debian package "locales") and found through LOCPATH, so
# the machine's own locales stay as they are. QV_CODE_PAGE tells the tests to
# fail rather than skip when the switch did not happen.
set(QV_LOCALES ${CMAKE_BINARY_DIR}/locale)
if(NOT EXISTS ${QV_LOCALES}/ja_JP.UTF-8/LC_CTYPE)
  file(MAKE_DIRECTORY ${QV_LOCALES})
  execute_process(COMMAND localedef -i ja_JP -f UTF-8 ${QV_LOCALES}/ja_JP.UTF-8
                  RESULT_VARIABLE localedef_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${QV_LOCALES}/ja_JP.UTF-8/LC_CTYPE)
    message(WARNING "localedef could not make ja_JP.UTF-8 (${localedef_result}): "
                    "the code page 932 runs will fail; install the package locales")
  endif()
endif()

function(qv_run_in_code_page_932 test)
  get_test_property(${test} ENVIRONMENT environment)
  get_test_property(${test} TIMEOUT timeout)
  get_test_property(${test} RESOURCE_LOCK locks)
  add_test(NAME ${test}.cp932 COMMAND ${test} --gtest_filter=*CodePage932*)
  set_tests_properties(${test}.cp932 PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${timeout}
    ENVIRONMENT "${environment};LOCPATH=${QV_LOCALES};LC_ALL=ja_JP.UTF-8;QV_CODE_PAGE=932")
  if(locks)
    set_tests_properties(${test}.cp932 PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
