# ripwell_test(NAME SOURCES... [LIBS libs...] [PREFIX prefix])
# One GoogleTest executable, registered with CTest test by test. With
# PREFIX, every test's CTest name starts with it (pm_Dialogs.X), so that one
# area's tests can be picked with ctest -R.
# Tests run from the build tree with the platform configured through the
# environment (OS2_CDROM and friends), never from the user's setup.
function(ripwell_test name)
    cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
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
