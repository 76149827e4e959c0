#pragma once
// InputOptions: how the input state turns raw events into touches and
// buttons. The window sets them for the device it runs on; input scripts may
// set the two device flags.
namespace engine {

struct InputOptions {
  // The held left mouse button acts as touch 0 (finger id 0): for devices
  // without a touch screen. Do not mix with real touches of finger 0.
  bool mouseAsTouch = false;
  // The first finger down (while no other is) also drives mouse button 0 and
  // the pointer position, so code written for the mouse works with touches.
  bool touchAsMouse = true;
  // Tap counting: a press is a tap when it lasts at most tapMaxDuration and
  // ends within tapRadius of where it began; the next press counts on
  // (tapCount + 1) when it begins within tapInterval of the tap's release and
  // within tapRadius of it.
  float tapInterval = 0.3f;     // seconds
  float tapMaxDuration = 0.5f;  // seconds
  float tapRadius = 40.0f;      // pixels
};

}  // namespace engine
