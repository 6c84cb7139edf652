# Warnings and code-generation rules for the project's own code. No -ffast-math anywhere: the
# engine relies on IEEE rounding (ties to even, single-precision coefficients) and on NaN checks
# that fast-math would remove.
add_library(n75_warnings INTERFACE)
target_compile_options(n75_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wno-missing-field-initializers
    # GCC 12 reports dangling pointers inside JUCE's ListenerList in optimised builds; it is wrong.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# GCC 12's straight-line (SLP) vectorizer drops a double -> float -> double round trip when it packs
# two of them into one vector operation (for example two coefficients rounded to single precision
# and kept in double members), so values that must be single-precision numbers came out unrounded
# depending on the surrounding code and the sanitizer in use. The project's code is built without
# that pass; loop vectorization is not affected and stays on.
target_compile_options(n75_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)
