# kalvanectl's parser, printer and sender are also built into the tools
# tests, and the parser into its fuzz target. Those targets are made later
# (tests/, fuzz/), so the sources are added once everything is read.
set(KALVANECTL_PARTS
  ${CMAKE_SOURCE_DIR}/tools/Parser.cpp
  ${CMAKE_SOURCE_DIR}/tools/Values.cpp
  ${CMAKE_SOURCE_DIR}/tools/Printer.cpp
  ${CMAKE_SOURCE_DIR}/tools/Sender.cpp)

function(kalvane_add_kalvanectl_parts)
  if(TARGET tests_tools)
    target_sources(tests_tools PRIVATE ${KALVANECTL_PARTS})
    target_include_directories(tests_tools PRIVATE ${CMAKE_SOURCE_DIR}/tools)
  endif()
  if(TARGET kalvanectl_parser_fuzzer)
    target_sources(kalvanectl_parser_fuzzer PRIVATE
      ${CMAKE_SOURCE_DIR}/tools/Parser.cpp ${CMAKE_SOURCE_DIR}/tools/Values.cpp)
    target_include_directories(kalvanectl_parser_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/tools)
  endif()
endfunction()
cmake_language(DEFER CALL kalvane_add_kalvanectl_parts)
