# Shared compile options and helpers for every target of the tree.
add_library(morvale_options INTERFACE)
target_compile_options(morvale_options INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # snprintf into the fixed buffers cuts texts on purpose; gcc would warn at every such call.
  target_compile_options(morvale_options INTERFACE -Wno-format-truncation)
endif()
if(MORVALE_WERROR)
  target_compile_options(morvale_options INTERFACE -Werror)
endif()
if(MORVALE_SANITIZE)
  target_compile_options(morvale_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(morvale_options INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(morvale_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

set(MORVALE_CAN_FUZZ OFF)
if(MORVALE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(MORVALE_CAN_FUZZ ON)
endif()

# Coverage instrumentation for code that fuzz targets reach.
function(morvale_fuzz_instrument target)
  if(MORVALE_CAN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Coverage instrumentation for one source of `target`, without the pixel loops that
# tests/fuzz/coverage_ignore.txt names.
function(morvale_fuzz_ignore_pixel_loops target source)
  if(MORVALE_CAN_FUZZ)
    set(list ${CMAKE_SOURCE_DIR}/tests/fuzz/coverage_ignore.txt)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS -fsanitize-coverage-ignorelist=${list} OBJECT_DEPENDS ${list})
  endif()
endfunction()

# A fuzz target: a file defining LLVMFuzzerTestOneInput. With clang and MORVALE_FUZZ it is a
# libFuzzer binary; otherwise it links a small driver that replays the files it is given, and
# CTest replays its seed corpus (tests/fuzz/corpus/<name>/) so the target is always exercised.
function(morvale_add_fuzz_target name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE morvale_lib ${ARGN})
  if(MORVALE_CAN_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  endif()
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(EXISTS ${corpus})
    # Targets keep their files below the current directory: each gets a folder of its own.
    set(folder ${CMAKE_BINARY_DIR}/fuzz/${name}/cwd)
    file(MAKE_DIRECTORY ${folder})
    if(MORVALE_CAN_FUZZ)
      # -runs=0 only replays the corpus; without it libFuzzer would fuzz forever.
      add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${corpus} WORKING_DIRECTORY ${folder})
    else()
      add_test(NAME ${name}_corpus COMMAND ${name} ${corpus} WORKING_DIRECTORY ${folder})
    endif()
    set_tests_properties(${name}_corpus PROPERTIES ENVIRONMENT "MORVALE_HEADLESS=1")
    if(MORVALE_TEST_TIMEOUT)
      set_tests_properties(${name}_corpus PROPERTIES TIMEOUT ${MORVALE_TEST_TIMEOUT})
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY MORVALE_FUZZ_TARGETS ${name})
endfunction()

# Sorts the game's sources into the layers of cmake/layers.cmake: a file goes to the layer that names it, else
# to the layer of its longest named folder. Sets MORVALE_LAYER_SOURCES_<layer> in the caller; a source that no
# layer names stops the configuration.
function(morvale_sources_by_layer sources)
  foreach(layer IN LISTS MORVALE_LAYERS)
    set(list_${layer})
  endforeach()
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    set(best "")
    set(best_length -1)
    foreach(layer IN LISTS MORVALE_LAYERS)
      foreach(place IN LISTS MORVALE_LAYER_${layer})
        string(LENGTH "${place}" length)
        if((rel STREQUAL place OR rel MATCHES "^${place}/") AND length GREATER best_length)
          set(best ${layer})
          set(best_length ${length})
        endif()
      endforeach()
    endforeach()
    if(best STREQUAL "")
      message(FATAL_ERROR "${rel} is in no layer of cmake/layers.cmake")
    endif()
    list(APPEND list_${best} ${source})
  endforeach()
  foreach(layer IN LISTS MORVALE_LAYERS)
    set(MORVALE_LAYER_SOURCES_${layer} ${list_${layer}} PARENT_SCOPE)
  endforeach()
endfunction()
