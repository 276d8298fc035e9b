# The text form of Models: a library of its own, linked by kalvanectl
# (which also builds the Model pack with it) without the daemon's core.
find_package(nlohmann_json 3 REQUIRED)
file(GLOB MODELTEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/modeltext/*.cpp)
add_library(kmodeltext STATIC ${MODELTEXT_SOURCES})
target_include_directories(kmodeltext PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kmodeltext PUBLIC kplatform nlohmann_json::nlohmann_json)

# The client and the tests that use it are made later.
function(kalvane_link_modeltext)
  foreach(target kalvanectl tests_modeltext)
    if(TARGET ${target})
      target_link_libraries(${target} PRIVATE kmodeltext)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kalvane_link_modeltext)

# The Model pack: each text file of models/ becomes a Model file of the
# build tree's share/Kalvane, where the program finds it when run from the
# build tree, and is installed into the system Model folder.
file(GLOB MODEL_PACK_TEXTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/models/*.json)
set(MODEL_PACK_DIR ${CMAKE_BINARY_DIR}/share/Kalvane)
set(MODEL_PACK_FILES "")
foreach(text ${MODEL_PACK_TEXTS})
  get_filename_component(stem ${text} NAME_WE)
  set(modelFile ${MODEL_PACK_DIR}/${stem})
  add_custom_command(
    OUTPUT ${modelFile}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MODEL_PACK_DIR}
    COMMAND kalvanectl model-build ${text} ${modelFile}
    DEPENDS ${text} kalvanectl
    COMMENT "Building the Model file ${stem}"
    VERBATIM)
  list(APPEND MODEL_PACK_FILES ${modelFile})
endforeach()
add_custom_target(model_pack ALL DEPENDS ${MODEL_PACK_FILES})
install(FILES ${MODEL_PACK_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/Kalvane)
