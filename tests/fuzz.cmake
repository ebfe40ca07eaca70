# The cipher's fuzz target, run for a bounded time. It builds its own clang tree (build/fuzz), so
# the time limit is generous.
add_test(NAME fuzz_cipher COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz_cipher.sh)
set_tests_properties(fuzz_cipher PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 LABELS fuzz)
