# ripwell_test(NAME SOURCES... [LIBS libs...])
# One GoogleTest executable, registered with CTest test by test.
# Tests run from the build tree with the platform configured through the
# environment (OS2_CDROM and friends), never from the user's setup.
function(ripwell_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ripwell_testsupport GTest::gtest GTest::gtest_main
                          Threads::Threads)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        # Two properties of one value each: a list in ENVIRONMENT would be split
        # by the discovery script.
        PROPERTIES ENVIRONMENT "OS2_CDROM=none"
                   ENVIRONMENT_MODIFICATION "RIPWELL_BUILD_DIR=set:${CMAKE_BINARY_DIR}"
        DISCOVERY_TIMEOUT 60)
endfunction()
