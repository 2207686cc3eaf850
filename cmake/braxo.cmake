# Helpers shared by the engine, test and fuzz targets.

# Sources of a folder, picked up when files are added.
function(braxo_glob out)
  file(GLOB _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# braxo_add_test(NAME n SOURCES ... [LIBS ...] [LABELS ...])
# One executable is one CTest test: under Wine each process start is costly.
function(braxo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(BRAXO_TSAN AND NOT "concurrency" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} braxo_test_support GTest::gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/tests/support/run_detached_output ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# braxo_add_fuzzer(NAME n SOURCES ... [LIBS ...] [MAX_LEN bytes]); seeds live in
# fuzz/corpus/<n>/. MAX_LEN replaces libFuzzer's default input limit of 4 KB for readers whose
# files must be large to reach their bounds (fonts, images, sounds, archives).
function(braxo_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  # A short run on every test pass; longer runs are done by hand. New inputs go to a
  # folder in the build tree, the checked-in seeds are only read.
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/corpus/${F_NAME})
  file(MAKE_DIRECTORY ${_work})
  if(NOT DEFINED BRAXO_FUZZ_SECONDS)
    set(BRAXO_FUZZ_SECONDS 15)
  endif()
  set(_limit)
  if(F_MAX_LEN)
    set(_limit -max_len=${F_MAX_LEN})
  endif()
  add_test(NAME ${F_NAME}
           COMMAND $<TARGET_FILE:${F_NAME}> -max_total_time=${BRAXO_FUZZ_SECONDS} -timeout=10
                   -rss_limit_mb=2048 -print_final_stats=0 ${_limit} ${_work} ${_seeds})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz)
endfunction()
