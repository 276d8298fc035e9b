# The small scriptable application that the platform and kalvanectl tests
# drive: a library for the in-process tests and a program for the
# end-to-end ones.
if(KALVANE_TESTS)
  add_library(ktestapp STATIC ${CMAKE_SOURCE_DIR}/tests/platform/testapp/TestApp.cpp)
  target_include_directories(ktestapp PUBLIC ${CMAKE_SOURCE_DIR}/tests/platform/testapp)
  target_link_libraries(ktestapp PUBLIC kplatform)

  add_executable(kalvane-testapp ${CMAKE_SOURCE_DIR}/tests/platform/testapp/main.cpp)
  target_link_libraries(kalvane-testapp PRIVATE ktestapp)

  # The test programs are made later (tests/), so link them once all is read.
  function(kalvane_link_testapp)
    if(TARGET tests_platform)
      target_link_libraries(tests_platform PRIVATE ktestapp)
    endif()
    if(TARGET tests_tools)
      target_link_libraries(tests_tools PRIVATE ktestapp)
      add_dependencies(tests_tools kalvane-testapp kalvanectl)
    endif()
  endfunction()
  cmake_language(DEFER CALL kalvane_link_testapp)
endif()
