# kestrum_server_program(<name> <logic library>): a server's program around
# its logic. On POSIX a console program (main_posix.cpp); on Windows the
# station's GUI program (main_win32.cpp, no console), <name>.exe, which
# loads the engine's DLL when one is built.
function(kestrum_server_program name core)
  if(WIN32)
    add_executable(${name} WIN32 main_win32.cpp)
  else()
    add_executable(${name} main_posix.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${core} platform)
  if(WIN32 AND TARGET sevenplus_dll)
    target_link_libraries(${name} PRIVATE sevenplus_dll)
  endif()
endfunction()
