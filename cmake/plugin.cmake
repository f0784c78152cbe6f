# The plugin library as Metamod loads it: corvid_mm.dll on Windows,
# corvid_mm_i386.so on 32-bit Linux, corvid_mm.so for native development.
add_library(corvid_mm SHARED $<TARGET_OBJECTS:corvid_core>)
target_include_directories(corvid_mm PUBLIC ${CMAKE_SOURCE_DIR}/src)
set_target_properties(corvid_mm PROPERTIES PREFIX "")

if(WIN32)
  target_sources(corvid_mm PRIVATE ${CMAKE_SOURCE_DIR}/cmake/corvid_mm.def)
  target_link_options(corvid_mm PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--enable-stdcall-fixup)
  target_link_libraries(corvid_mm PRIVATE ws2_32)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set_target_properties(corvid_mm PROPERTIES OUTPUT_NAME corvid_mm_i386)
  target_link_options(corvid_mm PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)
else()
  target_link_options(corvid_mm PRIVATE -Wl,--no-undefined)
endif()
