#include "records/records.h"

#include <sqlite3.h>

namespace plovix::records {

PositionKey KeyOf(const GameStart& start) { return {start.sequence, {}}; }
std::optional<GameStart> StartOf(const PositionKey&) { return std::nullopt; }
std::string_view FaultName(RecordsFault) { return "none"; }
std::string DescribeError(const RecordsError& error) { return error.path; }

std::variant<Library, RecordsError> Library::Open(const std::string& path, const OpenOptions&) {
  return RecordsError{RecordsFault::kCannotOpen, path, "not yet"};
}
std::string Library::DefaultPath() { return {}; }
Library::Library(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
Library::Library(Library&& other) noexcept : db_(other.db_), path_(std::move(other.path_)) {
  other.db_ = nullptr;
}
Library& Library::operator=(Library&& other) noexcept {
  std::swap(db_, other.db_);
  std::swap(path_, other.path_);
  return *this;
}
Library::~Library() { sqlite3_close(db_); }
std::optional<RecordsError> Library::OfferLine(const GameStart&, const KnownLine&, bool*) {
  return std::nullopt;
}
std::optional<RecordsError> Library::RecordFinishedGame(const GameStart&, std::span<const Click>,
                                                        bool*) {
  return std::nullopt;
}
std::variant<std::optional<PositionRecord>, RecordsError> Library::Find(const PositionKey&) {
  return std::optional<PositionRecord>{};
}
std::variant<std::vector<PositionRecord>, RecordsError> Library::List() {
  return std::vector<PositionRecord>{};
}
std::variant<bool, RecordsError> Library::WasSearched(const PositionKey&, const std::string&) {
  return false;
}
std::optional<RecordsError> Library::MarkSearched(const PositionKey&, const std::string&,
                                                  std::optional<int>) {
  return std::nullopt;
}
std::variant<std::string, RecordsError> Library::Check() { return std::string("ok"); }
int Library::SchemaVersion() { return kSchemaVersion; }

}  // namespace plovix::records
