# The libFuzzer build (-DKESTRUM_FUZZ=ON with clang, in a build folder of
# its own). Everything built here is instrumented for the fuzzer and runs
# under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
# so that a fault anywhere under a target stops it with a report.
#
# kestrum_fuzz_target(<name> SOURCES <files> LIBRARIES <libraries>
#                     CORPUS <seed folder> MAX_LEN <bytes>)
# adds one target and a line of four tab-separated fields (name, program,
# seed folder, max_len) to fuzz-targets.txt in the build folder, which
# scripts/fuzz.sh reads. The
# target `fuzz` builds them all.
#
# In an ordinary native build with tests the same target is built as
# <name>_replay around cmake/fuzz_replay_main.cpp, and the test
# FuzzReplay.<name> hands it every seed once: the targets build with every
# change, and the seeds (with what long runs found and were added to the
# seed folders) run with the tests.

set(KESTRUM_FUZZ_ACTIVE OFF)
if(KESTRUM_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(KESTRUM_FUZZ_ACTIVE ON)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(fuzz)
  else()
    message(WARNING "KESTRUM_FUZZ needs clang (CXX=clang++): no fuzz targets are built")
  endif()
endif()

function(kestrum_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS;MAX_LEN" "SOURCES;LIBRARIES")
  if(NOT KESTRUM_FUZZ_ACTIVE)
    if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
      add_executable(${name}_replay ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_link_libraries(${name}_replay PRIVATE ${arg_LIBRARIES})
      add_test(NAME FuzzReplay.${name} COMMAND ${name}_replay ${arg_CORPUS})
      set_tests_properties(FuzzReplay.${name} PROPERTIES LABELS unit)
    endif()
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY KESTRUM_FUZZ_MANIFEST
               "${name}\t$<TARGET_FILE:${name}>\t${arg_CORPUS}\t${arg_MAX_LEN}\n")
endfunction()

# Called once, after every target was added.
function(kestrum_write_fuzz_manifest)
  if(NOT KESTRUM_FUZZ_ACTIVE)
    return()
  endif()
  get_property(manifest GLOBAL PROPERTY KESTRUM_FUZZ_MANIFEST)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${manifest}")
endfunction()
