// The kept texts of the active Batch's runs, and the whole files assembled from them as parts. The
// pretty writer indents by two spaces per level and a text holds a line break only between
// its lines (a line break inside a string is escaped), so a record written at the top level
// becomes an element one level deeper by two more spaces after each line break. The members
// of the ledger and the session other than their lists are written by the record writer
// itself each time, so only the lists are put together here.
#include "application/batches/kept_batch_texts.hpp"

#include <algorithm>

#include "application/batches/batch_csv.hpp"
#include "base/csv_report_row.hpp"
#include "records/batch.hpp"

namespace kestrum::application {
namespace {

// Levels of the elements: the ledger's runs and the session file's run items are one level
// inside the top object's list; the ledger's session is itself a member, one level deeper.
constexpr unsigned kLedgerRunDepth = 2;
constexpr unsigned kLedgerItemDepth = 3;
constexpr unsigned kSessionItemDepth = 2;

constexpr std::string_view kItemsMember = "\"runItems\": ";
constexpr std::string_view kEmptyList = "[]";

// The record's text as an element of a list at `depth`, after its separator: ",", a line break
// and the element's indentation.
std::string element(std::string_view text, unsigned depth) {
  const std::size_t indent = 2 * static_cast<std::size_t>(depth);
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::string out;
  out.reserve(2 + indent + text.size() + breaks * indent);
  out += ",\n";
  out.append(indent, ' ');
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

template <class T>
std::expected<std::string, model::CommandError> pretty(const T& record) {
  auto text = records::to_json_pretty(record);
  if (!text) return std::unexpected(records::batch_output_json_failed(records::kBatchLedgerCommitKind, text.error().message));
  return std::move(*text);
}

// The list as the pretty writer writes it: "[", the elements each on its own line, and "]" on a
// line of its own, indented one level less; "[]" when empty.
template <class Runs, class Select>
void add_list(BatchFileParts& out, const Runs& runs, Select select, unsigned depth) {
  if (runs.empty()) {
    out.add(kEmptyList);
    return;
  }
  out.add("[");
  bool first = true;
  for (const auto& run : runs) {
    const std::string_view text = select(run);
    out.add(first ? text.substr(1) : text);
    first = false;
  }
  out.add_held("\n" + std::string(2 * static_cast<std::size_t>(depth - 1), ' ') + "]");
}

// Sets a record's lists aside for the scope, so that its other members can be written alone.
template <class List>
class SetAside {
 public:
  explicit SetAside(List& list) : list_(list), kept_(std::move(list)) { list_.clear(); }
  ~SetAside() { list_ = std::move(kept_); }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  List& list_;
  List kept_;
};

}  // namespace

std::expected<void, model::CommandError> KeptBatchTexts::catch_up(const model::BatchLedger& ledger) {
  const auto& items = ledger.session.run_items;
  if (batch_id_ != ledger.session.batch_id || items.size() != ledger.runs.size()) clear();
  if (items.size() != ledger.runs.size()) return {};
  batch_id_ = ledger.session.batch_id;
  std::size_t kept = 0;
  while (kept < runs_.size() && kept < ledger.runs.size() && runs_[kept].run_id == ledger.runs[kept].run_id &&
         runs_[kept].run_id == items[kept].run_id) {
    ++kept;
  }
  runs_.resize(kept);
  for (std::size_t i = kept; i < ledger.runs.size(); ++i) {
    const model::WorkflowRunResult& result = ledger.runs[i];
    const model::BatchRunItem& item = items[i];
    auto run_text = pretty(result);
    if (!run_text) return std::unexpected(std::move(run_text.error()));
    auto item_text = pretty(item);
    if (!item_text) return std::unexpected(std::move(item_text.error()));
    Run run;
    run.run_id = result.run_id;
    run.in_ledger = element(*run_text, kLedgerRunDepth);
    run.item_in_ledger = element(*item_text, kLedgerItemDepth);
    run.item_in_session = element(*item_text, kSessionItemDepth);
    append_batch_runs_csv_line(batch_id_, i + 1, item, result, run.runs_csv_line);
    if (auto lines = append_batch_tool_results_csv_lines(ledger.session, result, run.tool_results_csv_lines);
        !lines) {
      run.tool_results_error = std::move(lines.error());
    }
    runs_.push_back(std::move(run));
  }
  return {};
}

void KeptBatchTexts::trim_to(const model::BatchLedger& ledger) {
  if (runs_.size() > ledger.runs.size()) runs_.resize(ledger.runs.size());
}

void KeptBatchTexts::clear() {
  batch_id_.clear();
  runs_.clear();
  runs_.shrink_to_fit();
}

bool KeptBatchTexts::covers(const model::BatchLedger& ledger) const {
  const auto& items = ledger.session.run_items;
  if (batch_id_ != ledger.session.batch_id || runs_.size() != ledger.runs.size() || items.size() != runs_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].run_id != ledger.runs[i].run_id || runs_[i].run_id != items[i].run_id) return false;
  }
  return true;
}

std::expected<bool, model::CommandError> KeptBatchTexts::ready_for(const model::BatchLedger& ledger) {
  if (auto made = catch_up(ledger); !made) return std::unexpected(std::move(made.error()));
  return covers(ledger);
}

std::string BatchFileParts::joined() const {
  std::string out;
  out.reserve(size_);
  for (std::string_view part : parts_) out += part;
  return out;
}

std::expected<void, model::CommandError> KeptBatchTexts::ledger_parts(model::BatchLedger& ledger,
                                                                       BatchFileParts& out) const {
  std::expected<std::string, model::CommandError> made;
  {
    SetAside runs(ledger.runs);
    SetAside items(ledger.session.run_items);
    made = records::batch_file_text(ledger, records::kBatchLedgerCommitKind);
  }
  if (!made) return std::unexpected(std::move(made.error()));
  const std::string_view frame = out.hold(std::move(*made));
  // The session's run items are its last member and the runs the ledger's, so the last two
  // empty lists are theirs.
  const std::size_t items_at = frame.rfind(std::string(kItemsMember) + std::string(kEmptyList)) + kItemsMember.size();
  const std::size_t runs_at = frame.rfind(kEmptyList);
  out.add(frame.substr(0, items_at));
  add_list(out, runs_, [](const Run& run) -> std::string_view { return run.item_in_ledger; }, kLedgerItemDepth);
  out.add(frame.substr(items_at + kEmptyList.size(), runs_at - items_at - kEmptyList.size()));
  add_list(out, runs_, [](const Run& run) -> std::string_view { return run.in_ledger; }, kLedgerRunDepth);
  out.add(frame.substr(runs_at + kEmptyList.size()));
  return {};
}

std::expected<void, model::CommandError> KeptBatchTexts::session_parts(model::BatchSessionInfo& session,
                                                                        std::string_view kind,
                                                                        BatchFileParts& out) const {
  std::expected<std::string, model::CommandError> made;
  {
    SetAside items(session.run_items);
    made = records::batch_file_text(session, kind);
  }
  if (!made) return std::unexpected(std::move(made.error()));
  const std::string_view frame = out.hold(std::move(*made));
  const std::size_t items_at = frame.rfind(std::string(kItemsMember) + std::string(kEmptyList)) + kItemsMember.size();
  out.add(frame.substr(0, items_at));
  add_list(out, runs_, [](const Run& run) -> std::string_view { return run.item_in_session; }, kSessionItemDepth);
  out.add(frame.substr(items_at + kEmptyList.size()));
  return {};
}

void KeptBatchTexts::runs_csv_parts(BatchFileParts& out) const {
  std::string header;
  append_batch_runs_csv_header(header);
  out.add_held(base::prepend_utf8_bom(header));
  for (const Run& run : runs_) out.add(run.runs_csv_line);
}

std::expected<void, model::CommandError> KeptBatchTexts::tool_results_csv_parts(BatchFileParts& out) const {
  for (const Run& run : runs_) {
    if (run.tool_results_error) return std::unexpected(*run.tool_results_error);
  }
  std::string header;
  append_batch_tool_results_csv_header(header);
  out.add_held(base::prepend_utf8_bom(header));
  for (const Run& run : runs_) out.add(run.tool_results_csv_lines);
  return {};
}

}  // namespace kestrum::application
