/* The 7PLUS engine's one public entry point.
 *
 * Do_7plus takes a command line of blank-separated switches and names
 * (names holding blanks go in double quotes), works in the process's
 * current folder and returns a result code (0 = no errors; see the
 * engine's documentation for the full list). Under -Q the report goes to
 * 7plus.out in the current folder.
 *
 * The call keeps no state between calls and never ends the process.
 */
#ifndef SEVENPLUS_DO_7PLUS_H
#define SEVENPLUS_DO_7PLUS_H

#if defined(SEVENPLUS_BUILD_DLL)
#define SEVENPLUS_API __declspec(dllexport)
#elif defined(SEVENPLUS_USE_DLL)
#define SEVENPLUS_API __declspec(dllimport)
#else
#define SEVENPLUS_API
#endif

#if defined(_WIN32)
#define SEVENPLUS_CALL __cdecl
#else
#define SEVENPLUS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

SEVENPLUS_API int SEVENPLUS_CALL Do_7plus(char *cmdline);

#ifdef __cplusplus
}
#endif

#endif
