#pragma once
// Inside the window layer only: the sensor driver asked for and the one in
// force, kept once for both backends behind BindingViewer::requestSensorDriver
// and WindowSystem::sensorDriver.

#include "window/WindowSystem.h"

namespace sensorDriverState {
extern SensorDriver requested;  // the window layer's own unless a benchmark asked for the binding's
extern SensorDriver inForce;    // set by the backend's init
}
