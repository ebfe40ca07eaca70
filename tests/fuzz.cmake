# The libFuzzer targets, each run for a few seconds. They build their own clang tree (build/fuzz)
# once, in the fixture's first test, so the time limit of that one is generous.
add_test(NAME fuzz_build COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh build)
set_tests_properties(fuzz_build PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77 LABELS fuzz
                     FIXTURES_SETUP fuzz_targets)
foreach(target cipher jpeg scene scenario_parse scenario_run)
  add_test(NAME fuzz_${target} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh run ${target})
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS fuzz
                       FIXTURES_REQUIRED fuzz_targets ENVIRONMENT "FUZZ_SECONDS=5")
endforeach()
