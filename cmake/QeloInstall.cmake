# The install layout. cmake --install BUILD [--prefix DIR] (and DESTDIR)
# lays the product out in the installation directory as the product finds it
# there: libvel.so and the utilities, the catalogue EN_US/qelo.cat and the
# commented sample options file qelo.opt.sample.
#
# The installation directory is compiled into the product, so an install
# works where it was configured to go: under the prefix of the configure
# step, or staged below DESTDIR and moved there. --prefix DIR puts the same
# layout below DIR (for a package, or a look at it).
#
# The stand-ins and sbtdrive are no part of the product: the component
# "standin", installed only when asked for (--component standin), puts the
# stand-in client API library in the API directory (ZPMI_DIR's default),
# vaultrix-admin and sbtdrive in standin/bin and the stand-in SQL tool in
# standin/oracle_home/bin. Test programs are never installed.

# A directory below the configured prefix is installed relative to the
# prefix given at install time; one elsewhere stays where it is.
function(qelo_install_destination out dir)
  file(RELATIVE_PATH _rel ${CMAKE_INSTALL_PREFIX} ${dir})
  if(_rel MATCHES "^\\.\\." OR IS_ABSOLUTE "${_rel}")
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} ${_rel} PARENT_SCOPE)
  endif()
endfunction()

qelo_install_destination(_qelo_dest ${QELO_INSTALL_DIR})
qelo_install_destination(_qelo_api_dest ${QELO_ZPMI_DIR_DEFAULT})

configure_file(${CMAKE_SOURCE_DIR}/agents/oracle/qelo.opt.sample.in
               ${QELO_GENERATED_DIR}/qelo.opt.sample @ONLY)

# qeloconf is linked against libvel, which lies beside it.
set_target_properties(qeloconf PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS vel LIBRARY DESTINATION ${_qelo_dest} COMPONENT product)
install(TARGETS qeloconf qelosync RUNTIME DESTINATION ${_qelo_dest} COMPONENT product)
install(FILES ${CMAKE_BINARY_DIR}/catalogue/EN_US/qelo.cat DESTINATION ${_qelo_dest}/EN_US
        COMPONENT product)
install(FILES ${QELO_GENERATED_DIR}/qelo.opt.sample DESTINATION ${_qelo_dest} COMPONENT product)

install(TARGETS ApiQX64 LIBRARY DESTINATION ${_qelo_api_dest} COMPONENT standin EXCLUDE_FROM_ALL)
install(TARGETS vaultrix-admin sbtdrive RUNTIME DESTINATION standin/bin COMPONENT standin
        EXCLUDE_FROM_ALL)
# The SQL tool where a database home keeps it: ORACLE_HOME=PREFIX/standin/oracle_home.
install(TARGETS sqlplus_standin RUNTIME DESTINATION standin/oracle_home/bin COMPONENT standin
        EXCLUDE_FROM_ALL)
