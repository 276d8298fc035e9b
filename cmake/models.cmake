# The built-in Models: a generator archives them into one flattened message
# at build time and writes a source file holding the bytes, which becomes
# part of kcore and registers them as the resource 'MSGG' "Models".

add_executable(make_builtin_models tools/build/MakeBuiltInModels.cpp)
target_link_libraries(make_builtin_models PRIVATE kplatform)
set_target_properties(make_builtin_models PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(BUILTIN_MODELS_SOURCE ${CMAKE_BINARY_DIR}/generated/BuiltInModelsResource.cpp)
add_custom_command(
  OUTPUT ${BUILTIN_MODELS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND make_builtin_models ${BUILTIN_MODELS_SOURCE}
  DEPENDS make_builtin_models
  COMMENT "Archiving the built-in Models"
  VERBATIM)

get_target_property(KCORE_TYPE kcore TYPE)
if(KCORE_TYPE STREQUAL "STATIC_LIBRARY")
  target_sources(kcore PRIVATE ${BUILTIN_MODELS_SOURCE})
endif()
