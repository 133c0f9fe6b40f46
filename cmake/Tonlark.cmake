# Project-wide helpers: warnings, sanitizers, libraries and tests.

include_guard(GLOBAL)

# Compiler cache where the machine has one: several work trees of the project share its results.
find_program(TONLARK_CCACHE ccache)
if(TONLARK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${TONLARK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TONLARK_CCACHE})
endif()

# Every target of ours gets the same warnings.
add_library(tonlark_warnings INTERFACE)
target_compile_options(tonlark_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${TONLARK_WERROR}>:-Werror>)

if(TONLARK_FUZZ)
  # Coverage for libFuzzer in every library; the targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TONLARK_SANITIZE)
  set(_tonlark_sanitizers ${TONLARK_SANITIZE})
  if("undefined" IN_LIST _tonlark_sanitizers)
    # Not part of "undefined" in GCC: a floating-point value converted to an integer type
    # that cannot hold it.
    list(APPEND _tonlark_sanitizers float-cast-overflow)
  endif()
  string(REPLACE ";" "," _tonlark_san "${_tonlark_sanitizers}")
  add_compile_options(-fsanitize=${_tonlark_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_tonlark_san})
  if("thread" IN_LIST TONLARK_SANITIZE)
    # Qt's generated sources use standalone fences, which GCC warns ThreadSanitizer cannot see.
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Adds each listed folder (relative to the source root) that has a CMakeLists.txt.
macro(tonlark_add_subdirectories)
  foreach(_dir ${ARGN})
    if(EXISTS "${PROJECT_SOURCE_DIR}/${_dir}/CMakeLists.txt")
      add_subdirectory("${PROJECT_SOURCE_DIR}/${_dir}" "${PROJECT_BINARY_DIR}/${_dir}")
    endif()
  endforeach()
endmacro()

# tonlark_library(NAME SOURCES ... [DEPS ...] [QT])
# A static library rooted at the source tree, so includes read "core/VolumeSetting.h".
# QT switches on moc for the library.
function(tonlark_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tonlark_warnings)
endfunction()

# tonlark_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [ENV ...] [TIMEOUT s] [QT] [GUI] [X11])
# One GoogleTest binary registered as one CTest test. Label "tsan" marks tests that
# also run in the ThreadSanitizer build; only those are built there.
# QT switches on moc for the test.
# GUI (implies QT) runs the tests inside a QGuiApplication and fails the running test on any Qt
# warning (tests/support/QtTestMain.cpp); view tests also link tonlark_test_quick (QuickScene).
# X11 runs the test on Qt's X platform, on an Xvfb display of its own (xvfb-run).
function(tonlark_test name)
  cmake_parse_arguments(ARG "QT;GUI;X11" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  if(TONLARK_TSAN_ONLY AND NOT "tsan" IN_LIST ARG_LABELS)
    return()
  endif()
  if(ARG_GUI)
    set(ARG_QT ON)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    list(APPEND ARG_DEPS tonlark_test_qt)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main tonlark_warnings)
  target_compile_definitions(${name} PRIVATE TONLARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TONLARK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_X11)
    # On an X display of its own, which ends with the test.
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${name}> --gtest_brief=1)
    list(APPEND ARG_ENV "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}"
    ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=UTC;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_SCALE_FACTOR=1;QT_ENABLE_HIGHDPI_SCALING=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${ARG_ENV}")
endfunction()

# tonlark_benchmark(NAME SOURCES ... [DEPS ...])
function(tonlark_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark tonlark_warnings)
endfunction()
