# The installed program and its Debian package (`make package`): the host with its compiled-in interface, the
# desktop entry and the icon; ffmpeg, the web view and its media plug-ins come as dependencies.
include(GNUInstallDirs)
install(TARGETS ambermoor-client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${CMAKE_SOURCE_DIR}/packaging/ambermoor-client.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_SOURCE_DIR}/ui/core/app/assets/logo.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME ambermoor-client.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ambermoor-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ambermoor <support@ambermoor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for e-commerce sellers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries the host links (GTK, WebKitGTK, curl …) from dpkg-shlibdeps; what it runs or loads
# without linking it: ffmpeg for video assembly and the GStreamer plug-ins the web view plays media with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
include(CPack)
