# SPDX-License-Identifier: MIT
# Compiler flags for every target of the build, the tests included.
# The samples must be bit-exact: no fused multiply-add, no fast-math, IEEE-754 doubles.
add_compile_options(
    -Wall -Wextra -Wpedantic
    -ffp-contract=off
    -fno-fast-math
)
