/* The 7PLUS engine's one public entry point.
 *
 * Do_7plus takes a command line of blank-separated switches and names
 * (names holding blanks go in double quotes), works in the process's
 * current folder and returns a result code. Under -Q the report goes to
 * 7plus.out in the current folder.
 *
 * Result codes:
 *   0 no errors                      11 error report generated
 *   1 write error                    12 only one or no error report to join
 *   2 file not found                 13 reports refer to different files
 *   3 7PLUS header not found         14 couldn't write 7plus.fls
 *   4 file lacks the expected part   15 original's size differs from report
 *   5 7PLUS header corrupted         16 correction not successful
 *   6 no file name for extracting    17 no CRC in error report / cor-file
 *   7 invalid report / cor / index   18 timestamps of metafile and cor differ
 *   8 more than 255 parts            19 metafile already exists
 *   9 bit 8 stripped                 20 file to encode is empty
 *  10 user break                     21 not enough memory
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
