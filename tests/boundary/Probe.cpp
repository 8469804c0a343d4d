// Includes one header with one layer's include paths; tests/boundary's
// CMakeLists.txt says which, and whether the include must fail.
#include KIT_PROBE_HEADER
