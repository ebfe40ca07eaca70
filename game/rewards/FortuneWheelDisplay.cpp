/*
 * Charges for a coin-wheel spin, turns the wheel and pays by the angle where it stops. TurnWheel
 * fixes the target angle and sets _isStarted; update then moves the circle frame by frame until
 * the time is up and calls pay. The amounts change at once, at the charge and at the payment,
 * while count_up lets the text catch up afterwards. For that it needs the old amount still in the
 * Previous field, so the order in which Previous and Current are written matters.
 */
#include "game/rewards/FortuneWheelDisplay.h"

#include <cmath>

#include "game/rewards/MiniGamesAds.h"
#include "game/rewards/TryManager.h"
#include "game/rewards/arithmetic.h"
#include "game/rewards/scene_lookup.h"

namespace game {

using rewards::text_of;

namespace {
// Serves as both the stop time and the divisor of the interpolation, so the wheel reaches its
// target exactly when the spin ends.
constexpr float kSpinSeconds = 4;
constexpr engine::Color kPressable{255, 255, 255, 1};
constexpr engine::Color kDimmed{255, 255, 255, 0.5f};
}  // namespace

void FortuneWheelDisplay::awake() {
    // With both amounts equal, a counter has no difference to run through until the first change.
    PreviousCoinsAmount = CurrentCoinsAmount;
    CurrentCoinsText->text = text_of(CurrentCoinsAmount);
    // The spin and the count-ups advance by game time, so a time scale left at 0 would hold them
    // still.
    engine::time::set_time_scale(1);
}

void FortuneWheelDisplay::TurnWheel() {
    TryManager& tries = rewards::scene_one<TryManager>();
    if (tries.Tries < 1) {
        NotEnoughTries->set_active(true);
        return;
    }
    tries.OnSpin();
    if (CurrentCoinsAmount < TurnCost) return;

    _currentLerpRotationTime = 0;
    // The list is refilled at each spin; without clearing it would grow by twelve entries each
    // time.
    _sectorsAngles.clear();
    for (int32_t i = 0; i < 12; ++i) _sectorsAngles.push_back(rewards::coin_wheel_sector(i));
    const float angle = _sectorsAngles.at(static_cast<size_t>(engine::random::range(0, 12)));
    // 1800 degrees are five full turns, which leave the resting place unchanged: a sector angle of
    // 90 gives -1890, and that is -90 after whole turns are removed.
    _finalAngle = -(angle + 1800);

    _isStarted = true;
    // The old amount must be saved before the charge. With 1000 coins and a cost of 300, the text
    // then runs from 1000 down to 700.
    PreviousCoinsAmount = CurrentCoinsAmount;
    CurrentCoinsAmount = rewards::clamped_add(CurrentCoinsAmount, -static_cast<int64_t>(TurnCost));
    CoinsDeltaText->text = "-" + text_of(TurnCost);
    CoinsDeltaText->game_object().set_active(true);
    start_routine(hide_delta(), "hide_delta");
    start_routine(rewards::count_up(this, rewards::Counter::Coins), "count_up");
}

void FortuneWheelDisplay::update() {
    // A balance equal to the cost is enough. During a spin the button is locked here, since
    // TurnWheel itself does not test _isStarted.
    const bool pressable = !_isStarted && TurnCost <= CurrentCoinsAmount;
    TurnButton->interactable = pressable;
    if (auto* image = TurnButton->get_component<engine::Image>()) image->color = pressable ? kPressable : kDimmed;
    if (!_isStarted) return;

    _currentLerpRotationTime += engine::time::delta();
    // Euler angles read back lie in [0, 360) and the final angle is negative, so the spin ends by time.
    if (_currentLerpRotationTime > kSpinSeconds || Circle->transform().euler_angles().z == _finalAngle) {
        // Holding the time at the limit makes the ratio below exactly 1, however far the last
        // frame overshot.
        _currentLerpRotationTime = kSpinSeconds;
        _isStarted = false;
        // fmod keeps the sign, so -1890 becomes -90. This must come before pay, which reads the
        // prize from _startAngle, and it is also where the next spin begins.
        _startAngle = std::fmod(_finalAngle, 360.f);
        pay();
        start_routine(hide_delta(), "hide_delta");
    }
    const float f = rewards::smootherstep(_currentLerpRotationTime / kSpinSeconds);
    // On the last frame the start is already reduced, yet the result is still the target: -90 +
    // (-1890 + 90) * 1 = -1890.
    Circle->transform().set_euler_angles({0, 0, _startAngle + (_finalAngle - _startAngle) * f});
}

// Previous is not set here: the count-up of the charge ended after half a second and left it at
// the charged amount. With 700 left and a prize of 100, the text runs from 700 to 800.
void FortuneWheelDisplay::pay() {
    const int32_t prize = rewards::coin_wheel_prize(_startAngle);
    CurrentCoinsAmount = rewards::clamped_add(CurrentCoinsAmount, prize);
    CoinsDeltaText->text = "+" + text_of(prize);
    CoinsDeltaText->game_object().set_active(true);
    start_routine(rewards::count_up(this, rewards::Counter::Coins), "count_up");
    // Tested before the increment, so counts 0, 2 and 4 show an interstitial, starting with the
    // first finished spin if no other wheel has counted yet.
    if (SpinCount % 2 == 0) {
        engine::log::debug("SpinCount   " + text_of(SpinCount));
        rewards::show_reward_interstitial();
    }
    SpinCount = rewards::clamped_add(SpinCount, 1);
}

engine::Routine FortuneWheelDisplay::hide_delta() {
    co_await engine::wait_seconds(1);
    CoinsDeltaText->game_object().set_active(false);
}

namespace rewards {

engine::Routine count_up(engine::Ref<FortuneWheelDisplay> display, Counter which) {
    float elapsed = 0;
    for (;;) {
        // The first value is written at the end of the frame of the change, with no time elapsed.
        co_await engine::end_of_frame();
        // The display and the pointers into it are fetched again after each wait, so none of them
        // is held while the routine is suspended.
        FortuneWheelDisplay& d = *display;
        int32_t* previous = &d.PreviousCoinsAmount;
        int32_t* current = &d.CurrentCoinsAmount;
        engine::Text* text = d.CurrentCoinsText.get();
        if (which == Counter::Diamonds) {
            previous = &d.PreviousAmountDiamonds;
            current = &d.CurrentAmountDiamonds;
            text = d.Diamonds.get();
        } else if (which == Counter::Gems) {
            previous = &d.PreviousAmountGems;
            current = &d.CurrentAmountGems;
            text = d.Gems.get();
        }
        if (!text) throw engine::MissingReferenceError("the display's counter text is empty");
        // Previous is written only here, so earlier frames all measure from the same start. With
        // frames of 0.25 s the text is set at 0, at 0.25 and, with the final amount, at 0.5.
        if (elapsed >= 0.5f) {
            *previous = *current;
            text->text = text_of(*current);
            co_return;
        }
        text->text = text_of(count_up_value(*previous, *current, elapsed));
        elapsed += engine::time::delta();
    }
}

void show_reward_interstitial() {
    if (auto* ads = engine::find_object_of_type<MiniGamesAds>()) ads->ShowInterstitial();
}

}  // namespace rewards

RS_REFLECT(FortuneWheelDisplay) {
    r.field("CurrentCoinsText", &FortuneWheelDisplay::CurrentCoinsText);
    r.field("Diamonds", &FortuneWheelDisplay::Diamonds);
    r.field("Gems", &FortuneWheelDisplay::Gems);
    r.field("TurnCost", &FortuneWheelDisplay::TurnCost);
    r.field("CurrentCoinsAmount", &FortuneWheelDisplay::CurrentCoinsAmount);
    r.field("PreviousCoinsAmount", &FortuneWheelDisplay::PreviousCoinsAmount);
    r.field("CurrentAmountDiamonds", &FortuneWheelDisplay::CurrentAmountDiamonds);
    r.field("PreviousAmountDiamonds", &FortuneWheelDisplay::PreviousAmountDiamonds);
    r.field("CurrentAmountGems", &FortuneWheelDisplay::CurrentAmountGems);
    r.field("PreviousAmountGems", &FortuneWheelDisplay::PreviousAmountGems);
    r.field("NotEnoughTries", &FortuneWheelDisplay::NotEnoughTries);
    r.field("_isStarted", &FortuneWheelDisplay::_isStarted);
    r.field("_sectorsAngles", &FortuneWheelDisplay::_sectorsAngles);
    r.field("_finalAngle", &FortuneWheelDisplay::_finalAngle);
    r.field("_startAngle", &FortuneWheelDisplay::_startAngle);
    r.field("_currentLerpRotationTime", &FortuneWheelDisplay::_currentLerpRotationTime);
    r.field("TurnButton", &FortuneWheelDisplay::TurnButton);
    r.field("Circle", &FortuneWheelDisplay::Circle);
    r.field("CoinsDeltaText", &FortuneWheelDisplay::CoinsDeltaText);
    r.field("SpinCount", &FortuneWheelDisplay::SpinCount);
    r.op("TurnWheel", &FortuneWheelDisplay::TurnWheel);
}

}  // namespace game
