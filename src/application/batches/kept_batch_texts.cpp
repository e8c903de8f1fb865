// The kept texts of the active Batch's runs, and the whole file texts assembled from them. The
// pretty writer indents by two spaces per level and a text holds a line break only between
// its lines (a line break inside a string is escaped), so a record written at the top level
// becomes an element one level deeper by two more spaces after each line break. The members
// of the ledger and the session other than their lists are written by the record writer
// itself each time, so only the lists are put together here.
#include "application/batches/kept_batch_texts.hpp"

#include <algorithm>

#include "application/batches/batch_csv.hpp"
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

std::string indented(std::string_view text, unsigned depth) {
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::string out;
  out.reserve(text.size() + breaks * 2 * depth);
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append(2 * static_cast<std::size_t>(depth), ' ');
  }
  return out;
}

template <class T>
std::expected<std::string, model::CommandError> pretty(const T& record) {
  auto text = records::to_json_pretty(record);
  if (!text) return std::unexpected(records::batch_output_json_failed(records::kBatchLedgerCommitKind, text.error().message));
  return std::move(*text);
}

template <class Runs, class Select>
void append_list(std::string& out, const Runs& runs, Select select, unsigned depth) {
  if (runs.empty()) {
    out += kEmptyList;
    return;
  }
  out.push_back('[');
  bool first = true;
  for (const auto& run : runs) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('\n');
    out.append(2 * static_cast<std::size_t>(depth), ' ');
    out += select(run);
  }
  out.push_back('\n');
  out.append(2 * static_cast<std::size_t>(depth - 1), ' ');
  out.push_back(']');
}

template <class Runs, class Select>
std::size_t list_bytes(const Runs& runs, Select select, unsigned depth) {
  if (runs.empty()) return kEmptyList.size();
  std::size_t bytes = 1 + runs.size() * (1 + 2 * static_cast<std::size_t>(depth)) + (runs.size() - 1) + 1 +
                      2 * static_cast<std::size_t>(depth - 1) + 1;
  for (const auto& run : runs) bytes += select(run).size();
  return bytes;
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
    run.in_ledger = indented(*run_text, kLedgerRunDepth);
    run.item_in_ledger = indented(*item_text, kLedgerItemDepth);
    run.item_in_session = indented(*item_text, kSessionItemDepth);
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

std::expected<std::string, model::CommandError> KeptBatchTexts::ledger_text(model::BatchLedger& ledger) const {
  std::expected<std::string, model::CommandError> frame;
  {
    SetAside runs(ledger.runs);
    SetAside items(ledger.session.run_items);
    frame = records::batch_file_text(ledger, records::kBatchLedgerCommitKind);
  }
  if (!frame) return frame;
  // The session's run items are its last member and the runs the ledger's, so the last two
  // empty lists are theirs.
  const std::size_t items_at = frame->rfind(std::string(kItemsMember) + std::string(kEmptyList)) + kItemsMember.size();
  const std::size_t runs_at = frame->rfind(kEmptyList);
  auto item_text = [](const Run& run) -> const std::string& { return run.item_in_ledger; };
  auto run_text = [](const Run& run) -> const std::string& { return run.in_ledger; };
  std::string out;
  out.reserve(frame->size() + list_bytes(runs_, item_text, kLedgerItemDepth) +
              list_bytes(runs_, run_text, kLedgerRunDepth));
  out.append(*frame, 0, items_at);
  append_list(out, runs_, item_text, kLedgerItemDepth);
  out.append(*frame, items_at + kEmptyList.size(), runs_at - items_at - kEmptyList.size());
  append_list(out, runs_, run_text, kLedgerRunDepth);
  out.append(*frame, runs_at + kEmptyList.size());
  return out;
}

std::expected<std::string, model::CommandError> KeptBatchTexts::session_text(model::BatchSessionInfo& session,
                                                                             std::string_view kind) const {
  std::expected<std::string, model::CommandError> frame;
  {
    SetAside items(session.run_items);
    frame = records::batch_file_text(session, kind);
  }
  if (!frame) return frame;
  const std::size_t items_at = frame->rfind(std::string(kItemsMember) + std::string(kEmptyList)) + kItemsMember.size();
  auto item_text = [](const Run& run) -> const std::string& { return run.item_in_session; };
  std::string out;
  out.reserve(frame->size() + list_bytes(runs_, item_text, kSessionItemDepth));
  out.append(*frame, 0, items_at);
  append_list(out, runs_, item_text, kSessionItemDepth);
  out.append(*frame, items_at + kEmptyList.size());
  return out;
}

std::string KeptBatchTexts::runs_csv() const {
  std::string out;
  append_batch_runs_csv_header(out);
  std::size_t bytes = out.size();
  for (const Run& run : runs_) bytes += run.runs_csv_line.size();
  out.reserve(bytes);
  for (const Run& run : runs_) out += run.runs_csv_line;
  return out;
}

std::expected<std::string, model::CommandError> KeptBatchTexts::tool_results_csv() const {
  std::string out;
  append_batch_tool_results_csv_header(out);
  std::size_t bytes = out.size();
  for (const Run& run : runs_) {
    if (run.tool_results_error) return std::unexpected(*run.tool_results_error);
    bytes += run.tool_results_csv_lines.size();
  }
  out.reserve(bytes);
  for (const Run& run : runs_) out += run.tool_results_csv_lines;
  return out;
}

}  // namespace kestrum::application
