// The report writers run a dozen steps that each answer std::expected; the first failure is
// the export's answer, passed on unchanged.
#pragma once

#include <expected>
#include <utility>

#define KESTRUM_RETURN_IF_FAILED(expr)                                                   \
  do {                                                                                   \
    if (auto step_outcome_ = (expr); !step_outcome_) {                                   \
      return std::unexpected(std::move(step_outcome_.error()));                          \
    }                                                                                    \
  } while (false)
