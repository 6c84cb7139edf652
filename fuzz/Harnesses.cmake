# The harness code both builds compile: the libFuzzer programs of the fuzzing build (fuzz/) and the
# replay test of the normal test suite (tests/).
file(GLOB N75_FUZZ_HARNESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/harnesses/*.cpp)
list(APPEND N75_FUZZ_HARNESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FuzzHarnesses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FuzzSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FuzzSeeds.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/TempHome.cpp)

# The folders the harness code includes from: its own, and the test support it shares (the
# temporary HOME and the bare processor with the plug-in's parameter layout). Both builds link the
# harness code with the window libraries as well.
set(N75_FUZZ_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
