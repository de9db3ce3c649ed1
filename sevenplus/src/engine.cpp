// The engine's entry: Do_7plus cuts the command line into words, and the
// Engine of the call hands the first name to the command it asks for —
// encoding, decoding, applying or making correction files, or writing an
// error report again.
#include "engine.h"

#include <cctype>

#include "../do_7plus.h"
#include "engine_internal.h"
#include "names.h"
#include "os.h"

namespace sevenplus {

int Engine::Run() {
  // Under -Q the callers learn the outcome from 7plus.out; without it
  // nothing is done.
  if (!report_.Start(options_.quiet)) return kWriteError;
  static_cast<void>(os::TakeFailureReason());  // one of an earlier call is not this call's
  const int result = Dispatch();
  const std::string reason = os::TakeFailureReason();
  if (result == kWriteError && !reason.empty()) report_.Line("The system's reason: " + reason + ".");
  report_.Finish();
  return result;
}

int Engine::Dispatch() {
  if (options_.names.empty()) {
    report_.Alert("No file name given. Nothing to do.");
    return kNotFound;
  }
  const std::string& arg = options_.names[0];
  const std::string folder = os::FolderOf(arg), name = os::NameOf(arg);
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : Lower(name.substr(dot));
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const std::string second = options_.names.size() > 1 ? options_.names[1] : std::string();

  if (ext.rfind(".cor", 0) == 0 || (ext.size() == 4 && ext[1] == 'c' && isHex(ext[2]) && isHex(ext[3])))
    return ApplyCorrection(arg);
  if (ext.rfind(".7pl", 0) == 0 || ext.rfind(".p01", 0) == 0) {
    auto first = os::FindFile(folder, name);
    if (!first) {
      report_.Alert(Fmt("Cannot open '%s'. Stopped.", arg.c_str()));
      return kNotFound;
    }
    return Decode(folder, stem, first);
  }
  if (ext == ".7ix") return RebuildReport(arg);
  if (ext.rfind(".err", 0) == 0) return MakeCorrection(arg, second);
  if (dot != std::string::npos) return Encode(arg, second);
  // No extension: a name of received parts is decoded. A file of that very
  // name is encoded only when nothing received under the name is waiting,
  // so that a received part is never encoded over.
  const bool received = os::FindFile(folder, name + ".p01") || os::FindFile(folder, name + ".7pl") ||
                        os::FindFile("", name + ".7mf");
  if (!received && os::IsFile(arg)) return Encode(arg, second);
  return Decode(folder, name, std::nullopt);
}

std::vector<std::string> SplitCommandLine(const std::string& cmdline) {
  std::vector<std::string> words;
  std::size_t i = 0, n = cmdline.size();
  while (i < n) {
    if (cmdline[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (cmdline[i] == '"') {
      std::size_t close = cmdline.find('"', i + 1);
      if (close == std::string::npos) close = n;
      word = cmdline.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      std::size_t end = cmdline.find(' ', i);
      if (end == std::string::npos) end = n;
      word = cmdline.substr(i, end - i);
      i = end;
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

int Run(const std::vector<std::string>& words) {
  Engine engine(ParseOptions(words));
  return engine.Run();
}

}  // namespace sevenplus

extern "C" SEVENPLUS_API int SEVENPLUS_CALL Do_7plus(char* cmdline) {
  if (!cmdline) return sevenplus::Run({});
  try {
    return sevenplus::Run(sevenplus::SplitCommandLine(cmdline));
  } catch (...) {
    return 21;  // not enough memory (or another failure that must not escape)
  }
}
