# A shipped client without keys would run, as administrator, whatever setup
# program anyone on its path served, and its path starts at the user's own
# Internet settings or automatic proxy discovery (a proxy that any program
# of the user's, or any host on the local network, can set). So a build
# without QV_MAKER_KEYS stops here unless it states QV_ALLOW_UNSIGNED.
# Included by client/CMakeLists.txt; also run alone with -P by its tests.
if(NOT QV_MAKER_KEYS AND NOT QV_ALLOW_UNSIGNED)
  message(FATAL_ERROR "Cadrelle.exe would be built without the maker's public keys and would "
    "trust any server on its path. Give them with -DQV_MAKER_KEYS=/path/maker.key (several: "
    "-DQV_MAKER_KEYS=\"a.key;b.key\"; make a pair with "
    "`build/native/publisher/publisher --make-key maker.pem maker.key`; docs/makers.md, \"Signed "
    "publications\"), or state -DQV_ALLOW_UNSIGNED=ON for a build that is never shipped "
    "(tools/setup does, for the tests' build).")
endif()
