# The fuzz targets of fuzz/, built with clang's libFuzzer as a project of their own (the rest of the
# build may use another compiler). Each target gets two tests: its seed corpus run once as a
# regression, and a few seconds of fuzzing that starts from it.
set(KELVARA_FUZZ_SECONDS 4 CACHE STRING "Seconds of fuzzing per target in the test suite")
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
set(fuzz_targets ${KELVARA_FUZZ_TARGETS})

find_program(KELVARA_FUZZ_CXX NAMES clang++)
set(fuzz_probe ${CMAKE_CURRENT_BINARY_DIR}/fuzzprobe)
# Only a success is cached: after a failure each configure probes again, so installing clang or
# libFuzzer later turns the fuzz tests on without a fresh build folder.
if(KELVARA_FUZZ_CXX AND NOT KELVARA_HAVE_LIBFUZZER)
  file(WRITE ${fuzz_probe}.cpp
    "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n")
  execute_process(COMMAND ${KELVARA_FUZZ_CXX} -fsanitize=fuzzer ${fuzz_probe}.cpp -o ${fuzz_probe}
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(KELVARA_HAVE_LIBFUZZER ON CACHE INTERNAL "")
  else()
    unset(KELVARA_HAVE_LIBFUZZER CACHE)
  endif()
endif()

if(NOT KELVARA_HAVE_LIBFUZZER)
  message(STATUS "Fuzz tests left out: no clang with libFuzzer (packages clang, libclang-rt-dev)")
  foreach(target ${fuzz_targets})
    add_test(NAME fuzz_${target} COMMAND sh -c "echo 'clang with libFuzzer missing: skipped'; exit 77")
    set_tests_properties(fuzz_${target} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 10)
  endforeach()
  return()
endif()

include(ExternalProject)
set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
set(fuzz_byproducts)
foreach(target ${fuzz_targets})
  list(APPEND fuzz_byproducts ${fuzz_build}/${target}_fuzz)
endforeach()
ExternalProject_Add(fuzz_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${fuzz_build}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KELVARA_FUZZ_CXX} -DKELVARA_WERROR=${KELVARA_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${fuzz_byproducts})

foreach(target ${fuzz_targets})
  set(program ${fuzz_build}/${target}_fuzz)
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  add_test(NAME fuzz_${target}_corpus COMMAND ${program} -runs=0 ${corpus})
  # New inputs go to a scratch folder emptied at each run, never into the seed corpus; a crash
  # leaves its input beside it. The seed is fixed so a run repeats what the last one tried.
  set(scratch ${fuzz_build}/run/${target})
  add_test(NAME fuzz_${target}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" sh ${scratch}
            ${program} -max_total_time=${KELVARA_FUZZ_SECONDS} -seed=1 -print_final_stats=1
            -artifact_prefix=${fuzz_build}/run/${target}- ${scratch} ${corpus})
  set_tests_properties(fuzz_${target}_corpus PROPERTIES TIMEOUT 60)
  math(EXPR fuzz_timeout "${KELVARA_FUZZ_SECONDS} + 60")
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT ${fuzz_timeout})
endforeach()
