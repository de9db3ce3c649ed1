/*
 * Opens an archive read-only through libzip with consistency checks, turns an open failure code
 * into a status-line text, and copies each non-folder entry's name, time and sizes from its
 * directory record. Any failure yields a ListingError whose text begins with ERROR; success yields
 * the members in index order.
 */
#include "tools/arvet/zip_listing.h"

#include <zip.h>

#include <memory>
#include <system_error>

namespace arvet {
namespace {

// zip_discard closes without writing anything back, and the unique_ptr runs it on every return
// once the archive is open.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string open_error_text(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "ERROR not a ZIP archive";
    case ZIP_ER_INCONS:
      return "ERROR damaged ZIP archive";
    case ZIP_ER_MULTIDISK:
      return "ERROR multi-part ZIP archive not supported";
    default:
      return "ERROR cannot open archive";
  }
}

}  // namespace

std::variant<std::vector<Member>, ListingError> list_archive(const std::filesystem::path& archive) {
  std::error_code ec;
  // A missing path, a folder or anything else that is not a regular file fails here before libzip
  // is called.
  if (!std::filesystem::is_regular_file(archive, ec)) return ListingError{"ERROR cannot open archive"};
  // libzip takes an empty file for an empty archive; nobody sends us one on purpose.
  if (std::filesystem::file_size(archive, ec) == 0 || ec) return ListingError{"ERROR not a ZIP archive"};

  int code = 0;
  // ZIP_CHECKCONS has libzip check the archive's consistency on open, so inconsistencies come back
  // as ZIP_ER_INCONS.
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) return ListingError{open_error_text(code)};

  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return ListingError{"ERROR cannot read archive directory"};

  std::vector<Member> members;
  members.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), i, 0, &st) != 0) return ListingError{"ERROR cannot read archive directory"};

    Member m;
    if (st.valid & ZIP_STAT_NAME) m.name = st.name;
    // Folder entries are dropped before their other fields are read; an entry libzip gives no name
    // stays in with an empty name.
    if (!m.name.empty() && m.name.back() == '/') continue;
    if (st.valid & ZIP_STAT_MTIME) m.mtime = st.mtime;
    if (st.valid & ZIP_STAT_COMP_SIZE) m.compressed = st.comp_size;
    if (st.valid & ZIP_STAT_SIZE) m.uncompressed = st.size;
    members.push_back(std::move(m));
  }
  return members;
}

}  // namespace arvet
