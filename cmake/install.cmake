# The systemd user unit, with the install's own paths filled in.
configure_file(${CMAKE_SOURCE_DIR}/dist/kalvane.service.in ${CMAKE_BINARY_DIR}/kalvane.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kalvane.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
