// A camera service over a scripted fake camera, with the waits shortened so that the
// timeouts of the system are reached in milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "application/camera/camera_service.hpp"
#include "camera_backend/fake/fake_backend.hpp"

namespace kestrum::camera_test {

using namespace std::chrono_literals;
using application::CameraService;
using application::CameraTimeouts;
using camera_backend::FakeBackend;
using camera_backend::FakeScript;

// Waits that a loaded machine never reaches by accident, with a short retry pause.
inline CameraTimeouts short_timeouts() {
  CameraTimeouts t;
  t.first_frame = 5000ms;
  t.stop = 2000ms;
  t.control = 2000ms;
  t.retry_pause = 2ms;
  t.stop_poll = 1ms;
  return t;
}

// Waits that the timeout tests reach on purpose.
inline CameraTimeouts tight_timeouts() {
  CameraTimeouts t = short_timeouts();
  t.first_frame = 150ms;
  t.stop = 150ms;
  t.control = 150ms;
  return t;
}

inline model::CameraRequest request_720p(std::string format = "MJPEG") {
  return model::CameraRequest{"index:0", 64, 36, 30, std::move(format)};
}

// Waits (bounded) until `condition` holds.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 2000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

class CameraFixture : public testing::Test {
 protected:
  void SetUp() override {
    script = std::make_shared<FakeScript>();
    script->add_camera(camera_backend::fake_camera("index:0", "Bench cam"),
                       {{64, 36, 30, "MJPEG"}, {64, 36, 30, "YUYV"}});
    script->set_frame_interval(1ms);
    backend = std::make_shared<FakeBackend>(script);
    service = std::make_unique<CameraService>(backend, short_timeouts());
  }
  void TearDown() override {
    script->release_blocked_reads();
    service.reset();
  }

  void use_timeouts(CameraTimeouts timeouts) { service = std::make_unique<CameraService>(backend, timeouts); }

  camera_backend::CapturedFrame red() { return camera_backend::solid_fake_frame(64, 36, 255, 0, 0); }

  std::shared_ptr<FakeScript> script;
  std::shared_ptr<FakeBackend> backend;
  std::unique_ptr<CameraService> service;
};

}  // namespace kestrum::camera_test
