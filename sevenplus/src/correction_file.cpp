// Correction files (base.cor, base.c01, ...): written by the sender from
// the original, for the lines an error report asks for, and read by the
// receiver into its waiting metafile.
#include <algorithm>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

CorrectionFiles::CorrectionFiles(std::string base, std::string firstLine, std::string headLine,
                                 std::uint64_t limit, std::string lineEnd)
    : base_(std::move(base)),
      firstLine_(std::move(firstLine)),
      headLine_(std::move(headLine)),
      lineEnd_(std::move(lineEnd)),
      limit_(limit) {}

bool CorrectionFiles::Begin() {
  // Receivers look for base.cor and base.c01 to base.cff only.
  if (number_ > 255) return false;
  lastName_ = number_ == 0 ? base_ + ".cor" : base_ + Fmt(".c%02x", number_);
  // Written under its work name; all of them get their names once whole.
  const std::string path = OutputPath("", lastName_);
  file_.reset(os::Open(os::WorkPathOf(path), "wb"));
  if (!file_) return false;
  made_.push_back(path);
  out_.emplace(file_.get(), lineEnd_);
  out_->Line(firstLine_);
  out_->Covered(headLine_);
  return true;
}

bool CorrectionFiles::Next() {
  End();
  ++number_;
  return ok_ && Begin();
}

void CorrectionFiles::End() {
  out_->Covered(" P00:");
  out_->End();
  ok_ = CloseWritten(file_, out_->Ok()) && ok_;
}

bool CorrectionFiles::Keep() {
  End();
  named_ = 0;
  while (ok_ && named_ < made_.size() && os::Rename(os::WorkPathOf(made_[named_]), made_[named_])) ++named_;
  if (ok_ && named_ == made_.size()) return true;
  Discard();
  return false;
}

void CorrectionFiles::Discard() {
  file_.reset();
  for (std::size_t i = 0; i < made_.size(); ++i) {
    os::RemoveBestEffort(os::WorkPathOf(made_[i]));
    if (i < named_) os::RemoveBestEffort(made_[i]);
  }
}

bool ReadCorrectionHead(LineReader& in, const Pending& pending, std::uint32_t& timestamp) {
  std::string chunk;
  const bool found = in.NextStartingWith(chunk, "7PLUS correction:");
  // "7PLUS correction: NAME.EXT size linesPerPart [timestamp]"
  const std::string_view head = found ? Content(chunk) : std::string_view();
  const auto words = Words(head.substr(std::min<std::size_t>(head.size(), 17)));
  long size = 0, linesPerPart = 0;
  const bool same = found && words.size() >= 3 && ParseNumber(words[1], 10, size, 7) &&
                    ParseNumber(words[2], 16, linesPerPart, 3) &&
                    EqualIgnoringCase(std::string(words[0]), pending.name83) &&
                    (size == 0 || size == pending.geometry.size) && linesPerPart == pending.geometry.linesPerPart;
  timestamp = words.size() >= 4 ? BracketedHex(words[3]) : 0;
  return same;
}

bool FillFromCorrection(LineReader& in, Pending& pending, std::FILE* meta) {
  const Geometry& geometry = pending.geometry;
  std::string chunk, mended;
  // " Pnn:" starts a part's section (" P00:" ends the list), " Lnnn:"
  // announces the code line that follows.
  long part = 0;
  while (in.Next(chunk)) {
    const std::string_view text = Content(chunk);
    long number;
    if (text.size() >= 4 && StartsWith(text, " P") && text.back() == ':') {
      if (!ParseNumber(text.substr(2, text.size() - 3), 16, number, 2)) continue;
      if (number == 0) break;
      part = number;
      continue;
    }
    if (!(text.size() >= 4 && StartsWith(text, " L") && text.back() == ':')) continue;
    if (!ParseNumber(text.substr(2, text.size() - 3), 16, number, 3) || !in.Next(chunk)) continue;
    SoundLine sound;
    if (!CheckOrRepairCodeLine(Content(chunk), mended, sound)) continue;
    if (static_cast<long>(sound.number) != number || part < 1 || part > geometry.parts ||
        number >= geometry.LinesIn(static_cast<int>(part)))
      continue;
    if (!pending.FillLine(meta, geometry.Absolute(static_cast<int>(part), number), sound.text)) return false;
  }
  return true;
}

}  // namespace sevenplus
