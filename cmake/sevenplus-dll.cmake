# Windows only: the 7PLUS engine also as the drop-in 7plusdll.dll, built from
# the sources of the static `sevenplus` library. Do_7plus is exported with
# the C calling convention under its plain name; the programs import it at
# load time through the import library, so the DLL must lie beside them.
get_target_property(sevenplus_dir sevenplus SOURCE_DIR)
get_target_property(sevenplus_sources sevenplus SOURCES)
list(TRANSFORM sevenplus_sources PREPEND ${sevenplus_dir}/ REGEX "^[^/]")

add_library(sevenplus_dll SHARED ${sevenplus_sources})
target_include_directories(sevenplus_dll PUBLIC ${sevenplus_dir})
target_compile_features(sevenplus_dll PUBLIC cxx_std_20)
target_compile_definitions(sevenplus_dll PRIVATE SEVENPLUS_BUILD_DLL)
set_target_properties(sevenplus_dll PROPERTIES OUTPUT_NAME 7plusdll PREFIX "")

# Everything built after this calls the engine through the DLL's import,
# and whatever links the engine links the import library after it (the
# engine's front end, built before, keeps calling it directly).
add_compile_definitions(SEVENPLUS_USE_DLL)
target_link_libraries(sevenplus INTERFACE sevenplus_dll)
