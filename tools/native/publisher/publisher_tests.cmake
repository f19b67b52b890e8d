# The publisher's tests, built natively into build/native/publisher and run
# by CTest with the rest.
add_test(NAME publisher_native COMMAND ${QV_NATIVE_DIR}/publisher/publisher_tests)
