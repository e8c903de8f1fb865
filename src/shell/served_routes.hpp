// What the loopback host does with each whole request its front hands on: the request is judged
// again by the rule that let its head in (served_admission.hpp), then answered by its route, the
// page's assets, the manual's pages or a command, each through a service the host gives. The
// routes are apart from the services so that what runs a request can be driven with services of
// its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/dispatch/command_answer.hpp"
#include "shell/asset_service.hpp"
#include "shell/http_front.hpp"
#include "shell/manual_files.hpp"
#include "shell/served_admission.hpp"

namespace kestrum::shell {

struct ServedServices {
  // The page and its files, by the request's target as sent (the asset service reads its path).
  std::function<AssetResponse(std::string_view target)> asset;
  // A page of the manual, by the request's decoded path (it starts with kManualPrefix).
  std::function<ManualPage(std::string_view path)> manual_page;
  // A command by its decoded name, with its arguments' JSON text; its one answer is waited for.
  std::function<app::CommandAnswer(std::string name, std::string arguments)> command;
};

struct ServedRoutes {
  Admission admission;
  ServedServices services;

  // On a worker thread.
  Exchange handle(ServedRequest request) const;
};

}  // namespace kestrum::shell
