/*
 * Serves each collected "/REQFIL" request in turn: strips its line end, upper-cases it and hands
 * it to DoSendFile. Then one line per request is appended to request.log, all with a single time
 * stamp taken once at the start.
 */
#include "common/failure.h"
#include "common/logged_line.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/requests/senders.h"

void ServeFileRequests(RunContext& run) {
  const std::string stamp = Format(" %s", DayMonthYearTime(run.Os().Now()).c_str());
  for (const std::string& request : run.requestList) {
    std::string work = request;
    StripLineEnd(work);
    work = UpperAscii(work);
    RequestResult result = DoSendFile(run, work);
    std::size_t blank = work.find(' ');
    // The logged name is the text after the first blank of the request as DoSendFile left it, or
    // empty when there is no blank.
    std::string what = blank == std::string::npos ? std::string() : UpperAscii(work.substr(blank + 1));
    // Every result other than Sent, TooBig and NotSent is logged as not found.
    const char* outcome = result == RequestResult::Sent      ? "Successfull\n"
                          : result == RequestResult::TooBig  ? "Too BIG\n"
                          : result == RequestResult::NotSent ? "Not Sent!\n"
                                                             : "File Not Found!\n";
    // Without request.log the files are still served; only the lines are lost.
    const std::string line =
        Format("%s Request from %s for %s : %s", stamp.c_str(), run.header.from.c_str(), what.c_str(), outcome);
    if (!AppendLineOnce(run, run.env.hostRoot + "\\request.log", line))
      DebugLog(run, "Couldn't add to request.log: " + line + ReasonLine());
  }
}
