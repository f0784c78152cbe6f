// Compiled into the plugin so that a declaration that disagrees with the real
// 32-bit layout stops the build.
#include "sdk/abi_checks.h"
