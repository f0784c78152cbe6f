# Test helpers shared by every folder under tests/.
# GoogleTest comes from the system in the native build; the 32-bit build
# compiles it from Debian's source package with the same flags.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(CORVID_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT TARGET GTest::gtest)
    set(CORVID_GTEST_LIBS gtest gmock gtest_main)
  endif()
  # GCC 12 misreads a string copy in GoogleTest's own sources at -m32 -O3.
  target_compile_options(gtest PRIVATE -Wno-restrict)
else()
  find_package(GTest REQUIRED)
  set(CORVID_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
endif()
include(GoogleTest)

# corvid_add_gtest(NAME src...): a test binary linking the plugin's code in
# process (corvid_core) and the engine emulation (corvid_sim).
function(corvid_add_gtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvid_core ${CORVID_GTEST_LIBS})
  if(TARGET corvid_sim)
    target_link_libraries(${name} PRIVATE corvid_sim)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "CORVID_PLUGIN=$<TARGET_FILE:corvid_mm>")
  # A list-valued ENVIRONMENT would be split by the discovery step: the source
  # folder goes in as a definition instead.
  target_compile_definitions(${name} PRIVATE CORVID_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name} corvid_mm)
endfunction()
