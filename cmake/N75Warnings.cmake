# Warnings for the project's own code. No -ffast-math anywhere: the engine relies on IEEE rounding
# (ties to even, single-precision coefficients) and on NaN checks that fast-math would remove.
add_library(n75_warnings INTERFACE)
target_compile_options(n75_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wno-missing-field-initializers
    # GCC 12 reports dangling pointers inside JUCE's ListenerList in optimised builds; it is wrong.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
