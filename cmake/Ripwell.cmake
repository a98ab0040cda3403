# ripwell_test(NAME SOURCES... [LIBS libs...] PREFIX prefix)
# One GoogleTest executable, registered with CTest test by test. Every
# test's CTest name starts with PREFIX, the name of the folder the test
# lives in (pm_Dialogs.X for platform/pm; README.md lists them), so that
# ctest -R '^writer_' picks one folder's tests and nothing else's.
# Tests run from the build tree with the platform configured through the
# environment (OS2_CDROM and friends), never from the user's setup.
function(ripwell_test name)
    cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
    if(NOT T_PREFIX)
        message(FATAL_ERROR "ripwell_test(${name}): PREFIX names the folder's tests (see README.md)")
    endif()
    add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ripwell_testsupport GTest::gtest GTest::gtest_main
                          Threads::Threads)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        TEST_PREFIX "${T_PREFIX}"
        # Two properties of one value each: a list in ENVIRONMENT would be split
        # by the discovery script.
        PROPERTIES ENVIRONMENT "OS2_CDROM=none"
                   ENVIRONMENT_MODIFICATION "RIPWELL_BUILD_DIR=set:${CMAKE_BINARY_DIR}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# ripwell_program(TARGET)
# Makes an executable a program of the platform: the C runtime's call of its
# main reaches the platform's entry first (GNU ld's --wrap=main), which runs
# the program's main as OS/2 thread 1 on a thread of its own and, on a
# desktop, the Qt display on the process's main thread. main's result is
# the process's exit code; an exit() of the program (--wrap=exit) takes the
# display down first. It runs the script that OS2_PM_SCRIPT names, if any
# (the scripted driver, platform/pm/testing/README.md).
function(ripwell_program target)
    target_link_libraries(${target} PRIVATE os2entry os2pmscript)
    target_link_options(${target} PRIVATE "LINKER:--wrap=main" "LINKER:--wrap=exit")
endfunction()

# ripwell_fuzz_target(NAME SOURCES... [LIBS libs...] [SEEDS dirs...])
# A libFuzzer target of the sanitizer build (Clang only; elsewhere nothing).
# SEEDS are directories whose files start the target's corpus; scripts/test.sh
# finds them in <build>/fuzz/NAME.seeds, one directory a line. The libraries
# the target links are built with coverage instrumentation at the end of the
# configuration (ripwell_instrument_fuzzed_libraries), so that mutation is
# guided by the code under test and not only by the harness.
function(ripwell_fuzz_target name)
    if(NOT (RIPWELL_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
        return()
    endif()
    cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
    add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    string(REPLACE ";" "\n" seeds "${F_SEEDS}")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.seeds CONTENT "${seeds}\n")
    set_property(GLOBAL APPEND PROPERTY RIPWELL_FUZZ_TARGETS ${name})
endfunction()

# The static libraries a target links, directly or through other libraries,
# that this project builds (imported and interface targets are left out,
# the libraries an interface target names are not).
function(ripwell_linked_libraries target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        get_target_property(libs ${current} LINK_LIBRARIES)
        get_target_property(type ${current} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(libs ${current} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(lib IN LISTS libs)
            # "$<LINK_LIBRARY:WHOLE_ARCHIVE,name>" names its library too.
            if(lib MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,(.+)>$")
                set(lib ${CMAKE_MATCH_1})
            endif()
            if(NOT TARGET ${lib} OR lib IN_LIST seen)
                continue()
            endif()
            get_target_property(imported ${lib} IMPORTED)
            if(imported)
                continue()
            endif()
            list(APPEND seen ${lib})
            list(APPEND queue ${lib})
        endforeach()
    endwhile()
    set(static "")
    foreach(lib IN LISTS seen)
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND static ${lib})
        endif()
    endforeach()
    set(${out} ${static} PARENT_SCOPE)
endfunction()

# Called once every target is defined: every library a fuzz target links
# gets libFuzzer's coverage instrumentation (without its runtime, which only
# the fuzz targets link). The sanitizer build's tests link the same
# libraries and run with the counters unread.
function(ripwell_instrument_fuzzed_libraries)
    get_property(targets GLOBAL PROPERTY RIPWELL_FUZZ_TARGETS)
    set(done "")
    foreach(target IN LISTS targets)
        ripwell_linked_libraries(${target} libs)
        foreach(lib IN LISTS libs)
            if(NOT lib IN_LIST done)
                target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
                list(APPEND done ${lib})
            endif()
        endforeach()
    endforeach()
    if(done)
        list(SORT done)
        message(STATUS "Coverage-instrumented for the fuzz targets: ${done}")
    endif()
endfunction()
