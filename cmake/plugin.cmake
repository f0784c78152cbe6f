# The plugin library as Metamod loads it: corvid_mm.dll on Windows,
# corvid_mm_i386.so on 32-bit Linux, corvid_mm.so for native development.
add_library(corvid_mm SHARED $<TARGET_OBJECTS:corvid_core>)
target_include_directories(corvid_mm PUBLIC ${CMAKE_SOURCE_DIR}/src)
set_target_properties(corvid_mm PROPERTIES PREFIX "")

# The plugin neither throws nor asks for types at run time; leaving both out keeps
# the C++ runtime's unwinder and type tables out of the shipped binaries. Every
# build uses the same flags so the development build finds a stray `throw` first.
target_compile_options(corvid_core PRIVATE -fno-exceptions -fno-rtti)

if(WIN32)
  # The .def names the six exports; --kill-at drops the decorated GiveFnptrsToDll@8
  # that __declspec(dllexport) would add beside the plain name Metamod looks up.
  target_sources(corvid_mm PRIVATE ${CMAKE_SOURCE_DIR}/cmake/corvid_mm.def)
  target_link_options(corvid_mm PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  target_link_libraries(corvid_mm PRIVATE ws2_32)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set_target_properties(corvid_mm PROPERTIES OUTPUT_NAME corvid_mm_i386)
  # Servers run on glibc 2.17: bind every libc call to a version such a system has.
  target_compile_options(corvid_core PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/glibc_compat.h")
  # The C++ runtime is linked in and kept private (--exclude-libs) so it neither
  # needs a host libstdc++ nor shadows the server's. libpthread and libdl are named
  # so old systems, where the calls bound above still live there, load them for us.
  target_link_options(corvid_mm PRIVATE -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL -Wl,--no-undefined
                      -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -l:libdl.so.2 -Wl,--pop-state)
else()
  target_link_options(corvid_mm PRIVATE -Wl,--no-undefined)
endif()
