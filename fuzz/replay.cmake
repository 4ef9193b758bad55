# The kept inputs of every fuzz target, replayed as tests by any compiler and
# without libFuzzer: fuzz/replay_main.cpp calls the target's entry point once
# on each file of fuzz/corpus/<target>/. Under -DQV_SANITIZE=ON (the
# sanitizer build of scripts/test.sh) the replay runs under AddressSanitizer
# and UndefinedBehaviorSanitizer like the rest of the tests.
#
# One ctest entry per target, fuzz/<target>/replay, labelled fuzz and core:
# `ctest -L fuzz`.
# Seconds a replay may run, as for every test (its own alarm ends it sooner).
set(QV_REPLAY_TIMEOUT 60)
file(GLOB QV_REPLAY_TARGETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
add_custom_target(fuzz_replay)
add_library(qv_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
foreach(src ${QV_REPLAY_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  set(exe ${name}_replay)
  add_executable(${exe} ${src} $<TARGET_OBJECTS:qv_fuzz_replay_main>)
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE qv_sim qv_core)
  add_dependencies(fuzz_replay ${exe})
  add_test(NAME fuzz/${name}/replay
           COMMAND ${exe} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz/${name}/replay PROPERTIES LABELS "fuzz;core" TIMEOUT ${QV_REPLAY_TIMEOUT})
endforeach()
# The replays are built with the tests, so `--target qv_tests` (as
# scripts/test.sh builds the sanitizer tree) leaves no entry without its
# program.
add_dependencies(qv_tests fuzz_replay)
