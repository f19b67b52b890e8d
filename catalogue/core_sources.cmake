# The sources free of <windows.h>, shared by the cross build and native/.
set(QV_CATALOGUE_CORE_SOURCES
  catalogue_lines.cpp catalogue_text.cpp catalogue_scan.cpp catalogue_reader.cpp
  catalogue_index.cpp catalogue_entry.cpp version_rule.cpp safe_path.cpp
  entry_decision.cpp selection_plan.cpp directory_map.cpp crc32.cpp crc32_clmul.cpp catalogue_signing.cpp
  file_on_disk.cpp version_resource.cpp
  patch_list.cpp)
# Tests of those sources alone: they run under Wine and natively with sanitizers.
set(QV_CATALOGUE_PURE_TESTS
  tests/catalogue_text_test.cpp tests/catalogue_entry_test.cpp tests/version_rule_test.cpp
  tests/safe_path_test.cpp tests/catalogue_index_test.cpp tests/crc32_test.cpp
  tests/directory_lines_test.cpp tests/catalogue_signing_test.cpp tests/file_on_disk_test.cpp
  tests/patch_list_test.cpp)
# Which selected file is fetched as which patch.
list(APPEND QV_CATALOGUE_CORE_SOURCES patch_plan.cpp)
list(APPEND QV_CATALOGUE_PURE_TESTS tests/patch_plan_test.cpp)
