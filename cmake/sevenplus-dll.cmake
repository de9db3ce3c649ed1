# Windows only: the programs call the 7PLUS engine in 7plusdll.dll (the
# engine's sevenplus_dll target) and import it at load time, so the DLL must
# lie beside them. Everything built after this calls Do_7plus through the
# DLL's import, and whatever links the engine links the import library after
# it; the engine's own front end, built before, keeps calling it directly.
add_compile_definitions(SEVENPLUS_USE_DLL)
target_link_libraries(sevenplus INTERFACE sevenplus_dll)
