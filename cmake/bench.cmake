# Benchmarks (bench/): each bench/*_bench.cpp is a Google Benchmark program
# bench_<name>; each bench/tools/*.cpp a helper program bench-<name> that
# bench/run.sh uses for whole-process figures. The other bench/*.cpp are
# shared by all of them. Without Google Benchmark the option is off and the
# rest of the build goes on.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  set(KALVANE_BENCH_DEFAULT ON)
else()
  set(KALVANE_BENCH_DEFAULT OFF)
endif()
option(KALVANE_BENCH "Build the benchmarks (needs Google Benchmark)" ${KALVANE_BENCH_DEFAULT})

if(KALVANE_BENCH AND NOT benchmark_FOUND)
  message(WARNING "KALVANE_BENCH is on but Google Benchmark was not found; no benchmarks built")
elseif(KALVANE_BENCH)
  file(GLOB BENCH_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
  file(GLOB BENCH_SHARED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  file(GLOB BENCH_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/tools/*.cpp)
  if(BENCH_PROGRAMS)
    list(REMOVE_ITEM BENCH_SHARED ${BENCH_PROGRAMS})
  endif()

  add_library(kbench STATIC ${BENCH_SHARED})
  target_include_directories(kbench PUBLIC ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(kbench PUBLIC kcore kplatform benchmark::benchmark)

  set(BENCH_TARGETS "")
  foreach(source ${BENCH_PROGRAMS})
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_bench$" "" stem ${stem})
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE kbench)
    list(APPEND BENCH_TARGETS bench_${stem})
  endforeach()
  foreach(source ${BENCH_TOOLS})
    get_filename_component(stem ${source} NAME_WE)
    string(REPLACE "_" "-" stem ${stem})
    add_executable(bench-${stem} ${source})
    target_link_libraries(bench-${stem} PRIVATE kbench)
    list(APPEND BENCH_TARGETS bench-${stem})
  endforeach()

  # Everything bench/run.sh needs, in one target. The programs are made
  # after this file is read, so they join once all is read.
  add_custom_target(benchmarks DEPENDS ${BENCH_TARGETS})
  function(kalvane_bench_needs_programs)
    foreach(bin kalvane kalvanectl)
      if(TARGET ${bin})
        add_dependencies(benchmarks ${bin})
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL kalvane_bench_needs_programs)
endif()
