# The systemd user unit, with the install's own paths filled in. It goes
# to share/systemd/user, which the user manager searches both for a system
# prefix (/usr/local) and for a home one (~/.local).
configure_file(${CMAKE_SOURCE_DIR}/dist/kalvane.service.in ${CMAKE_BINARY_DIR}/kalvane.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kalvane.service DESTINATION ${CMAKE_INSTALL_DATADIR}/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
