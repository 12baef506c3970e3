# marvolect_library(<subsystem> SOURCES ... LIBS ...): the library marvolect_<subsystem>
# (shared unless MARVOLECT_SHARED is off). Its sources compile in batches of
# sixteen (a unity build, MARVOLECT_UNITY): each batch reads the program's
# headers and instruments their inline code once, which halves the time of
# the sanitized libraries (sixteen took a sixth less than eight). A file whose file-local names another file of the
# library has too is compiled apart (SKIP_UNITY_BUILD_INCLUSION).
function(marvolect_library sub)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(MARVOLECT_SHARED)
        add_library(marvolect_${sub} SHARED ${ARG_SOURCES})
    else()
        add_library(marvolect_${sub} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(marvolect_${sub} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(marvolect_${sub} PUBLIC ${ARG_LIBS})
    marvolect_use_pch(marvolect_${sub})
    set_target_properties(marvolect_${sub} PROPERTIES UNITY_BUILD ${MARVOLECT_UNITY} UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# Qt's headers are most of each file's compile time. They are precompiled
# twice for the whole build instead of once per library and test folder
# (about 20 s each): once as the libraries compile them (sanitizer checks,
# position-independent code) and once as the tests compile theirs (without
# the checks). A precompiled header only fits code compiled with the same
# sanitizer and code model and no macro defined differently, so neither
# owner defines a folder's macros (a user adds its own); both include every
# Qt module the build links. The tests' one holds the program's most included
# headers too (cmake/precompiled_tests.h): a fifth of a test file's compile
# time, for which a change to one of them rebuilds every test.
set(MARVOLECT_PCH_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Qml
    Qt6::Quick Qt6::QuickControls2)

# marvolect_pch_owners(): the two owners of the precompiled headers, never
# linked into anything; each is built when a target using it is.
function(marvolect_pch_owners)
    if(NOT MARVOLECT_PCH)
        return()
    endif()
    add_library(marvolect_pch_libraries OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/precompiled_main.cpp)
    set_target_properties(marvolect_pch_libraries PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
        POSITION_INDEPENDENT_CODE ${MARVOLECT_SHARED})
    target_link_libraries(marvolect_pch_libraries PRIVATE ${MARVOLECT_PCH_QT})
    target_precompile_headers(marvolect_pch_libraries PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled.h)

    # QtTest's and QtQuickTest's headers without their targets: those define
    # the test folder's paths (QT_TESTCASE_SOURCEDIR), which differ between
    # the folders sharing these headers.
    add_library(marvolect_pch_tests OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/precompiled_main.cpp)
    set_target_properties(marvolect_pch_tests PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(marvolect_pch_tests PRIVATE ${MARVOLECT_PCH_QT})
    target_include_directories(marvolect_pch_tests SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::QuickTest,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(marvolect_pch_tests PRIVATE QT_TESTLIB_LIB QT_QMLTEST_LIB)
    target_include_directories(marvolect_pch_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
    marvolect_uninstrumented(marvolect_pch_tests)
    target_precompile_headers(marvolect_pch_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled_tests.h)
endfunction()

# marvolect_use_pch(<target>): the target compiles with the libraries' or,
# for test code (marvolect_uninstrumented), the tests' precompiled headers.
# A program of the libraries' kind is compiled as position-independent code
# to fit them.
function(marvolect_use_pch target)
    if(NOT MARVOLECT_PCH)
        return()
    endif()
    get_target_property(test_code ${target} MARVOLECT_UNINSTRUMENTED)
    if(test_code)
        target_precompile_headers(${target} REUSE_FROM marvolect_pch_tests)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(MARVOLECT_SHARED AND NOT type STREQUAL "SHARED_LIBRARY")
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_options(${target} PRIVATE -fPIC)
    endif()
    target_precompile_headers(${target} REUSE_FROM marvolect_pch_libraries)
endfunction()

# What every test process runs with (tests that run one program twice add to it).
# AddressSanitizer records ten frames of where memory was taken and given back
# instead of thirty: every allocation pays for them, a report still names the
# caller. Freed memory waits in a 32 MB quarantine instead of 256 MB before it
# is reused: use after free is still caught within the next 32 MB of frees,
# and the tests stop paying for faulting in fresh pages (a fifth of their time).
set(MARVOLECT_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:malloc_context_size=10:quarantine_size_mb=32;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# marvolect_uninstrumented(<target>): the target's own code is compiled
# without sanitizer checks (a third of its compile time) but linked with the
# sanitizer runtime: a test's code only drives the program's libraries, which
# keep every check, and the runtime still checks every allocation and copy.
function(marvolect_uninstrumented target)
    if(MARVOLECT_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined)
    endif()
    set_target_properties(${target} PROPERTIES MARVOLECT_UNINSTRUMENTED ON)
endfunction()

# marvolect_moc_source(<target> <source>): the target's one file of its own
# declares its classes and includes "<source name>.moc"; moc reads that file
# alone, without the target's include paths or definitions. Automoc would
# have moc parse every header the file includes and ask the compiler for its
# predefined macros: about two seconds per test program, for the same output.
function(marvolect_moc_source target source)
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(stem ${path} NAME_WE)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    # moc writes nothing for a file without classes: the output is emptied
    # first and always left behind.
    set(output ${folder}/${stem}.moc)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${output}
        COMMAND Qt6::moc --no-notes ${path} -o ${output}
        COMMAND ${CMAKE_COMMAND} -E touch ${output}
        DEPENDS ${path} Qt6::moc
        VERBATIM)
    # No automoc or autouic step at all (tests have no forms): its include
    # folder would still be searched, and in a build folder made before
    # this it holds an outdated moc file.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    target_sources(${target} PRIVATE ${output})
    target_include_directories(${target} BEFORE PRIVATE ${folder})
endfunction()

# marvolect_test_code(<target> <first source>): compiled as test code: the
# first source mocked on its own (marvolect_moc_source), tests/common on the
# include path, without sanitizer checks, with the tests' precompiled headers.
function(marvolect_test_code target main)
    marvolect_moc_source(${target} ${main})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    marvolect_uninstrumented(${target})
    marvolect_use_pch(${target})
endfunction()

# marvolect_test_objects(<name> SOURCES ... LIBS ...): the sources of several
# tests compiled once, as the object library <name>; each test names it
# with OBJECTS instead of SOURCES.
function(marvolect_test_objects name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} OBJECT ${ARG_SOURCES})
    list(GET ARG_SOURCES 0 main)
    marvolect_test_code(${name} ${main})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
endfunction()

# marvolect_test(<name> SOURCES ... | OBJECTS <library> LIBS ...): a QtTest
# executable registered with CTest. Each test process gets fresh, empty
# settings and data folders (see tests/common/testmain.h).
function(marvolect_test name)
    cmake_parse_arguments(ARG "" "OBJECTS" "SOURCES;LIBS" ${ARGN})
    if(ARG_OBJECTS)
        add_executable(${name} $<TARGET_OBJECTS:${ARG_OBJECTS}>)
        add_dependencies(${name} ${ARG_OBJECTS})
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    else()
        add_executable(${name} ${ARG_SOURCES})
        list(GET ARG_SOURCES 0 main)
        marvolect_test_code(${name} ${main})
    endif()
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MARVOLECT_TEST_ENVIRONMENT}")
    marvolect_test_limits(${name})
endfunction()

# marvolect_test_limits(<test>): the test's cost and time limit from
# MARVOLECT_TEST_COSTS (tests/CMakeLists.txt): a listed test starts early in
# a parallel run and may take three times its listed seconds, any test at
# least MARVOLECT_TEST_MIN_TIMEOUT.
function(marvolect_test_limits name)
    set(timeout ${MARVOLECT_TEST_MIN_TIMEOUT})
    foreach(cost ${MARVOLECT_TEST_COSTS})
        if(cost MATCHES "^${name}=([0-9]+)$")
            set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
            math(EXPR tripled "${CMAKE_MATCH_1} * 3")
            if(tripled GREATER timeout)
                set(timeout ${tripled})
            endif()
        endif()
    endforeach()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
endfunction()

# marvolect_subsystem(<subsystem> LIBS ...): the subsystem's library from every
# source in its folder (so parallel work in one folder needs no list edits).
function(marvolect_subsystem sub)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT cpp)
        return()
    endif()
    marvolect_library(${sub} SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()

# marvolect_test_helpers(LIBS ...): the helpers_*.cpp of the current test folder
# compiled once into the static library marvolect_test_helpers_<folder>, linked
# with the given libraries; MARVOLECT_TEST_HELPERS names it for the caller
# (empty when the folder has no helpers).
function(marvolect_test_helpers)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helpers_*.cpp)
    set(MARVOLECT_TEST_HELPERS "" PARENT_SCOPE)
    if(NOT sources)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helpers_*.h)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(lib marvolect_test_helpers_${folder})
    add_library(${lib} STATIC ${sources} ${headers})
    marvolect_uninstrumented(${lib})
    marvolect_use_pch(${lib})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${lib} PUBLIC Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${lib} PRIVATE MARVOLECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set(MARVOLECT_TEST_HELPERS ${lib} PARENT_SCOPE)
endfunction()

# marvolect_test_bundle(<program> SOURCES ... LIBS ...): the tests of the
# given files linked into one program and compiled in batches (a unity build:
# Qt's and the fixtures' headers are read once per batch instead of once per
# file, which takes a third of the time). Each file is a test of its own for
# CTest, run as `<program> <file name>` in a process of its own
# (tests/common/bundle_main.cpp); its file must use MARVOLECT_TEST_MAIN and
# have no file-local name another file of the folder has too.
# marvolect_test_target(<test> <var>) names the target that builds a test.
function(marvolect_test_bundle program)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${program} ${PROJECT_SOURCE_DIR}/tests/common/bundle_main.cpp ${ARG_SOURCES})
    foreach(source ${ARG_SOURCES})
        marvolect_moc_source(${program} ${source})
    endforeach()
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_compile_definitions(${program} PRIVATE MARVOLECT_TEST_BUNDLE)
    marvolect_uninstrumented(${program})
    marvolect_use_pch(${program})
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_link_libraries(${program} PRIVATE Qt6::Test ${ARG_LIBS})
    foreach(source ${ARG_SOURCES})
        get_filename_component(name ${source} NAME_WE)
        add_test(NAME ${name} COMMAND ${program} ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MARVOLECT_TEST_ENVIRONMENT}")
        marvolect_test_limits(${name})
        set_property(GLOBAL PROPERTY MARVOLECT_TEST_TARGET_${name} ${program})
    endforeach()
endfunction()

function(marvolect_test_target test var)
    get_property(program GLOBAL PROPERTY MARVOLECT_TEST_TARGET_${test})
    if(NOT program AND TARGET ${test})
        set(program ${test})
    endif()
    set(${var} ${program} PARENT_SCOPE)
endfunction()

# marvolect_subsystem_tests(LIBS ... [EXCLUDE tst_x.cpp ...] [SEPARATE tst_y.cpp ...]):
# a test per tst_*.cpp in the folder but the excluded ones, each linked with
# the given libraries and the folder's helpers (marvolect_test_helpers). Those
# using MARVOLECT_TEST_MAIN form the folder's program tests_<folder>
# (marvolect_test_bundle); a file with a main of its own, or named under
# SEPARATE (it links something the others must not see), is a program of its own.
function(marvolect_subsystem_tests)
    cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;SEPARATE" ${ARGN})
    foreach(lib ${ARG_LIBS})
        if(lib MATCHES "^marvolect_" AND NOT TARGET ${lib})
            return()  # that subsystem has no code yet
        endif()
    endforeach()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    marvolect_test_helpers(LIBS ${ARG_LIBS})
    set(bundled "")
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        get_filename_component(file ${test} NAME)
        file(READ ${test} text)
        if(text MATCHES "MARVOLECT_[A-Z_]*TEST_MAIN\\(" AND NOT file IN_LIST ARG_SEPARATE)
            list(APPEND bundled ${test})
            continue()
        endif()
        marvolect_test(${name} SOURCES ${test} LIBS ${MARVOLECT_TEST_HELPERS} ${ARG_LIBS})
        target_compile_definitions(${name} PRIVATE MARVOLECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endforeach()
    if(bundled)
        get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
        marvolect_test_bundle(tests_${folder} SOURCES ${bundled} LIBS ${MARVOLECT_TEST_HELPERS} ${ARG_LIBS})
        target_compile_definitions(tests_${folder} PRIVATE MARVOLECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endif()
endfunction()

# marvolect_pdf_runtime(<target>): builds libpdfium.so (src/pdfimport/pdfium)
# and copies it beside <target>, where the program loads it at run time.
function(marvolect_pdf_runtime target)
    if(NOT TARGET marvolect_pdfium)
        message(FATAL_ERROR "marvolect_pdf_runtime(${target}): src/pdfimport/pdfium must be added first")
    endif()
    # A target of its own, so a rebuilt library is copied even when <target>
    # itself does not relink.
    add_custom_target(${target}_pdf_runtime ALL
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:marvolect_pdfium> $<TARGET_FILE_DIR:${target}>
        DEPENDS marvolect_pdfium
        VERBATIM)
    add_dependencies(${target}_pdf_runtime marvolect_pdfium)
    add_dependencies(${target} ${target}_pdf_runtime)
endfunction()
