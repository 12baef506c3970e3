# marvolect_library(<subsystem> SOURCES ... LIBS ...): the static library marvolect_<subsystem>.
function(marvolect_library sub)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(marvolect_${sub} STATIC ${ARG_SOURCES})
    target_include_directories(marvolect_${sub} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(marvolect_${sub} PUBLIC ${ARG_LIBS})
endfunction()

# marvolect_test(<name> SOURCES ... LIBS ...): a QtTest executable registered with CTest.
# Each test process gets fresh, empty settings and data folders (see tests/common/testmain.h).
function(marvolect_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 600)
endfunction()
