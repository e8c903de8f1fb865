// The camera's own controls: description of every kind and flag, and the checked update.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera_backend/camera_controls.hpp"
#include "camera_backend/fake/fake_backend.hpp"

namespace kestrum::camera_backend {
namespace {

// The flags keep their defaults; tests that need a read-only, disabled or automatic control set
// them on the returned copy.
BackendControl control(HardwareControlKind kind, ControlValue value, std::string name = "Control") {
  BackendControl c;
  c.key = ControlKey{kind, 0};
  c.name = std::move(name);
  c.value = std::move(value);
  return c;
}

// Controls of kind other are told apart by platform_id, which also forms their public id, as in
// other:5.
BackendControl other_control(std::uint32_t id, ControlValue value) {
  BackendControl c = control(HardwareControlKind::other, std::move(value));
  c.key.platform_id = id;
  return c;
}

TEST(CameraControlDescription, MapsEveryValueKind) {
  using Kind = model::CameraControlValueKind;
  struct Case {
    const char* name;
    BackendControl control;
    Kind kind;
    double value, minimum, maximum, step, default_value;
    bool bounded;
    std::vector<double> allowed;
  };
  // Unranged values take the span of current value and default as limits: 40 with default 10 gives
  // 10 to 40, not bounded. Steps are made usable: -3 becomes 3, an integer step of 0 becomes 1,
  // and a float step of 1e-20 becomes 0.01. Booleans become 0 and 1, and an enumeration takes its
  // limits from its smallest and largest entries.
  const Case cases[] = {
      {"integer", control(HardwareControlKind::gain, IntegerControl{40, 10, -3}), Kind::Integer, 40, 10, 40, 3, 10,
       false, {}},
      {"integer range, step 0", control(HardwareControlKind::brightness, IntegerRangeControl{0, 255, 128, 0, 100}),
       Kind::Integer, 128, 0, 255, 1, 100, true, {}},
      {"float", control(HardwareControlKind::zoom, FloatControl{1.5, 2.0, 1e-20}), Kind::Float, 1.5, 1.5, 2.0, 0.01,
       2.0, false, {}},
      {"float range", control(HardwareControlKind::focus, FloatRangeControl{0, 10, 3, -0.5, 5}), Kind::Float, 3, 0,
       10, 0.5, 5, true, {}},
      {"boolean", control(HardwareControlKind::backlight_compensation, BooleanControl{true, false}), Kind::Boolean, 1, 0,
       1, 1, 0, true, {0, 1}},
      {"enumeration", other_control(0x009a0901, EnumerationControl{3, {1, 3, 8}, 1}), Kind::Enumeration, 3, 1, 8, 1, 1,
       true, {1, 3, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = describe_camera_control(c.control);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value_kind, c.kind);
    EXPECT_EQ(d->value, c.value);
    EXPECT_EQ(d->minimum, c.minimum);
    EXPECT_EQ(d->maximum, c.maximum);
    EXPECT_EQ(d->step, c.step);
    EXPECT_EQ(d->default_value, c.default_value);
    EXPECT_EQ(d->bounded, c.bounded);
    EXPECT_EQ(d->allowed_values, c.allowed);
    EXPECT_EQ(d->scope, model::CameraControlScope::Hardware);
    EXPECT_FALSE(d->read_only);
    EXPECT_FALSE(d->read_only_reason);
  }
  // A value type that cannot be described gives no descriptor at all, instead of one with
  // placeholder numbers.
  EXPECT_FALSE(describe_camera_control(control(HardwareControlKind::gain, UnsupportedControl{})));
}

TEST(CameraControlDescription, IdsAndNamesFollowTheKind) {
  EXPECT_EQ(describe_camera_control(control(HardwareControlKind::white_balance, BooleanControl{}))->id, "white-balance");
  // The platform id is written in decimal after the prefix.
  EXPECT_EQ(describe_camera_control(other_control(9963776, BooleanControl{}))->id, "other:9963776");
  // A name of blanks counts as missing and falls back to a name made from the kind, while a real
  // driver name is kept.
  EXPECT_EQ(describe_camera_control(control(HardwareControlKind::gain, BooleanControl{}, "  "))->name, "Gain");
  EXPECT_EQ(describe_camera_control(control(HardwareControlKind::gain, BooleanControl{}, "Analog gain"))->name,
            "Analog gain");
}

TEST(CameraControlDescription, FlagsAndRangesGiveTheReadOnlyReason) {
  struct Case {
    const char* name;
    ControlValue value;
    bool read_only_flag, disabled, automatic;
    std::optional<std::string> reason;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // More than one reason can apply, so the rows fix their order. The second row is disabled,
  // flagged read-only and has a range of one value, and the disabled text wins; the third drops
  // the disabled flag, and the read-only flag wins over the fixed range. An unranged integer with
  // equal value and default is not called fixed, and automatic alone does not make a control
  // read-only.
  const Case cases[] = {
      {"free", IntegerRangeControl{0, 10, 5, 1, 5}, false, false, false, std::nullopt},
      {"disabled first", IntegerRangeControl{0, 0, 0, 1, 0}, true, true, false, "Disabled by the camera driver."},
      {"read-only flag", IntegerRangeControl{0, 0, 0, 1, 0}, true, false, false,
       "Read-only in the camera's current operating mode."},
      {"invalid range", FloatRangeControl{nan, 1, 0, 1, 0}, false, false, false,
       "The camera driver did not provide a valid control range."},
      {"fixed range", IntegerRangeControl{5, 5, 5, 1, 5}, false, false, false,
       "Fixed by the camera driver; no alternative value is available."},
      {"single-entry menu", EnumerationControl{1, {1}, 1}, false, false, false,
       "Fixed by the camera driver; no alternative value is available."},
      {"unranged integer is never fixed", IntegerControl{5, 5, 1}, false, false, false, std::nullopt},
      {"automatic", IntegerRangeControl{0, 10, 5, 1, 5}, false, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendControl b = control(HardwareControlKind::exposure, c.value);
    b.read_only = c.read_only_flag;
    b.disabled = c.disabled;
    b.automatic = c.automatic;
    auto d = describe_camera_control(b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->read_only_reason, c.reason);
    // A control is read-only exactly when a reason is given, so the two fields cannot disagree.
    EXPECT_EQ(d->read_only, c.reason.has_value());
    EXPECT_EQ(d->automatic, c.automatic);
  }
}

// Runs updates against a scripted camera's stream, as the capture thread would.
class CameraControlUpdateTest : public testing::Test {
 protected:
  // Each test gets a fresh script with one camera, one mode and one control for each case the
  // updates need.
  void SetUp() override {
    script_ = std::make_shared<FakeScript>();
    script_->add_camera(fake_camera("index:0", "Cam"), {{64, 48, 30, "MJPEG"}});
    // The two read-only controls differ in cause: this one has a range of one value and no flag,
    // the next has a free range and the flag.
    BackendControl fixed = control(HardwareControlKind::gamma, IntegerRangeControl{100, 100, 100, 1, 100});
    BackendControl locked = control(HardwareControlKind::gain, IntegerRangeControl{0, 10, 5, 1, 5});
    locked.read_only = true;
    // Hue is left out on purpose of this list, because the refusal test needs a valid control id
    // that the camera does not offer.
    script_->set_controls({
        control(HardwareControlKind::brightness, IntegerRangeControl{0, 255, 128, 0, 128}),
        control(HardwareControlKind::backlight_compensation, BooleanControl{false, false}),
        control(HardwareControlKind::zoom, FloatRangeControl{1, 4, 1, 0.1, 1}),
        other_control(5, EnumerationControl{50, {50, 60}, 50}),
        control(HardwareControlKind::sharpness, UnsupportedControl{}),
        fixed,
        locked,
    });
    // The request repeats the scripted camera and mode. The backend is a temporary that ends with
    // this statement, while the stream is kept and script_ can still change the camera's behaviour
    // later.
    auto stream = FakeBackend(script_).open({"index:0", 64, 48, 30, "MJPEG"});
    // A fatal failure in SetUp keeps the test body from running, so tests may use stream_ without
    // checking it.
    ASSERT_TRUE(stream);
    stream_ = std::move(*stream);
  }

  std::expected<model::CameraControlDescriptor, model::CommandError> set(const std::string& id, double value) {
    return stream_->update_control({id, value});
  }

  std::shared_ptr<FakeScript> script_;
  std::unique_ptr<CameraStream> stream_;
};

TEST_F(CameraControlUpdateTest, IntegersRoundHalfAwayFromZeroAndRangesUseTheUnroundedValue) {
  // 254.6 lies within the range and rounds to 255.
  auto set_high = set("brightness", 254.6);
  ASSERT_TRUE(set_high) << set_high.error().message;
  EXPECT_EQ(set_high->value, 255);
  // 255.4 would also round to 255, but the range check sees the unrounded value and refuses it.
  // Rounding first would let it through.
  auto too_high = set("brightness", 255.4);
  ASSERT_FALSE(too_high);
  EXPECT_EQ(too_high.error().code, "invalid_camera_control_value");
  EXPECT_EQ(too_high.error().message, "Camera control 'brightness' must stay between 0 and 255.");
  EXPECT_EQ(set("brightness", -0.5).error().code, "invalid_camera_control_value");
  // The tie shows the rounding rule: 2.5 gives 3, where ties to even would give 2.
  EXPECT_EQ(set("brightness", 2.5)->value, 3);
}

// The two values sit on either side of the threshold, and 0.5 itself counts as on.
TEST_F(CameraControlUpdateTest, BooleansSwitchAtOneHalf) {
  EXPECT_EQ(set("backlight-compensation", 0.49)->value, 0);
  EXPECT_EQ(set("backlight-compensation", 0.5)->value, 1);
}

TEST_F(CameraControlUpdateTest, EnumerationsNameTheRoundedValueTheyRefuse) {
  // 55.2 rounds to 55, which is not among the entries 50 and 60. The message shows the rounded
  // number, not the one that was sent.
  auto refused = set("other:5", 55.2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Value 55 is not supported by this camera control.");
  // The plus sign is accepted in the number, so this id reaches the same control as other:5.
  EXPECT_EQ(set("other:+5", 60)->value, 60);
}

// 2.25 is not a whole number of 0.1 steps above the minimum 1, so this also shows that the step is
// not enforced.
TEST_F(CameraControlUpdateTest, FloatsAreSetUnchanged) { EXPECT_EQ(set("zoom", 2.25)->value, 2.25); }

TEST_F(CameraControlUpdateTest, RefusalsHaveTheirCodeAndText) {
  struct Case {
    const char* id;
    double value;
    const char* code;
    const char* message;
  };
  // Unknown ids, malformed numbers and absent controls have separate codes: Brightness fails on
  // its case, while hue is a known id that the script does not offer. The long number is 2 to the
  // power 128, one more than 128 bits can hold. Gamma and gain are sent their current values and
  // are still refused, so an unchanged value does not get past the read-only check.
  const Case cases[] = {
      {"brightness", std::numeric_limits<double>::infinity(), "invalid_camera_control_value",
       "Camera control values must be finite numbers."},
      {"Brightness", 1, "invalid_camera_control", "Unknown camera control 'Brightness'."},
      {"other:x1", 1, "invalid_camera_control",
       "Invalid platform camera control 'other:x1': invalid digit found in string"},
      {"other:", 1, "invalid_camera_control",
       "Invalid platform camera control 'other:': cannot parse integer from empty string"},
      {"other:340282366920938463463374607431768211456", 1, "invalid_camera_control",
       "Invalid platform camera control 'other:340282366920938463463374607431768211456': number too large to fit in "
       "target type"},
      // Fits 128 bits but no 32-bit control id: a narrowing cast would reach control 5.
      {"other:4294967301", 1, "invalid_camera_control", "Unknown camera control 'other:4294967301'."},
      {"hue", 1, "camera_control_unavailable", "Unable to read camera control 'hue': Invalid argument"},
      {"sharpness", 1, "camera_control_unsupported",
       "Camera control 'sharpness' uses a value type that this milestone does not support."},
      {"gamma", 100, "camera_control_read_only", "Camera control 'gamma' is read-only."},
      {"gain", 5, "camera_control_read_only", "Camera control 'gain' is read-only."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto result = set(c.id, c.value);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST_F(CameraControlUpdateTest, WriteAndRefreshFailuresAreReportedApart) {
  // A scripted failure stays in force until it is cleared with nullopt.
  script_->fail_control_writes("Input/output error");
  auto write = set("brightness", 10);
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().code, "camera_control_update_failed");
  EXPECT_EQ(write.error().message, "Unable to update camera control 'brightness': Input/output error");
  // Writes must work again before the refresh is made to fail; otherwise the write error would
  // come first and the refresh would never be reached.
  script_->fail_control_writes(std::nullopt);
  script_->fail_refresh("No such device");
  // This refusal comes after the camera took the value, so the caller may not assume that the old
  // value still holds. That is why it has its own code and text.
  auto refresh = set("brightness", 10);
  ASSERT_FALSE(refresh);
  EXPECT_EQ(refresh.error().code, "camera_control_refresh_failed");
  EXPECT_EQ(refresh.error().message,
            "The camera accepted control 'brightness', but its new value could not be read: No such device");
}

}  // namespace
}  // namespace kestrum::camera_backend
